// Record layouts, missing texts, source paths, severity names and the two text functions.
#include "record_text.h"
#include "log_test_support.h"

namespace tallog::test {
namespace {

// Every field the layouts print has a distinct value here, so a swapped field shows up in the
// comparison. dwCode is all ones because the code prints as a signed number: 0xFFFFFFFF must come
// out as -1.
TLOwnLogRecord FixedRecord() {
    TLOwnLogRecord record{};
    record.dwProcessId = 4100;
    record.dwThreadId = 4242;
    record.lpszTime = "05.03.2026 07:08:09.45";
    record.lpszComponent = "\"Grabbing Functions\"";
    record.lpszModule = "ORVSDI";
    record.lpszFile = u"c:\\work\\src\\sdk\\AutoLock.cpp";
    record.lpszFunction = "CAutoLockMutex::Lock";
    record.dwLine = 57;
    record.dwSeverity = 4;
    record.dwCode = 0xFFFFFFFF;
    record.lpszMessage = u"WaitForSingleObject failed: 258";
    return record;
}

// The thread id sits from bit 44 up. 4242 is 0x1092, so the id prints as 1092 followed by eleven
// hex digits, 0000002D5B1, which gives the {10920000002D5B1} expected below.
constexpr ULONGLONG kRecordId = (ULONGLONG(4242) << 44) + 0x2D5B1;

struct Layout {
    DWORD detail;
    const char16_t* text;
};

// ML is the length of the message: "WaitForSingleObject failed: 258" has 31 characters. Level 4
// puts the id, ML, PT and TM in front of level 3, and level 5 adds NL and MN. Levels 0 and 7 have
// no layout and must give an empty text.
const Layout kLayouts[] = {
    {1, u"ERROR: -1; WaitForSingleObject failed: 258"},
    {2, u"SV=ERROR; CD=-1; MSG=WaitForSingleObject failed: 258"},
    {3, u"F=sdk\\AutoLock.cpp,CAutoLockMutex::Lock,57; SV=ERROR; CD=-1; "
        u"MSG=WaitForSingleObject failed: 258"},
    {4, u"{10920000002D5B1}; ML=31; PT=4100:4242; TM=05.03.2026 07:08:09.45; "
        u"F=sdk\\AutoLock.cpp,CAutoLockMutex::Lock,57; SV=ERROR; CD=-1; "
        u"MSG=WaitForSingleObject failed: 258"},
    {5, u"{10920000002D5B1}; ML=31; PT=4100:4242; NL=-1; TM=05.03.2026 07:08:09.45; "
        u"MN=\"Grabbing Functions\",ORVSDI; F=sdk\\AutoLock.cpp,CAutoLockMutex::Lock,57; "
        u"SV=ERROR; CD=-1; MSG=WaitForSingleObject failed: 258"},
    {0, u""},
    {7, u""},
};

TEST(RecordText, LayoutPerDetailLevel) {
    const TLOwnLogRecord record = FixedRecord();
    // One RecordText serves all levels, so Format must start afresh on every call; text left from
    // level 5 would show up at level 0.
    RecordText text(record, kRecordId, -1);
    for (const Layout& layout : kLayouts)
        EXPECT_EQ(text.Format(layout.detail), layout.text) << "detail " << layout.detail;
}

// Null texts print as "undefined", and ML counts that substitute, hence 9.
TEST(RecordText, MissingTextsPrintUndefined) {
    TLOwnLogRecord record{};
    record.dwSeverity = 4;
    record.dwCode = 5;
    RecordText text(record, 0x1F, 0);
    EXPECT_EQ(text.Format(2), u"SV=ERROR; CD=5; MSG=undefined");
    EXPECT_EQ(text.Format(5), u"{1F}; ML=9; PT=0:0; NL=0; TM=undefined; MN=undefined,undefined; "
                              u"F=undefined,undefined,0; SV=ERROR; CD=5; MSG=undefined");
    // The substitutes must not be written back into the caller's record.
    EXPECT_EQ(record.lpszMessage, nullptr);
}

// The last unit of the buffer is kept for the terminator, so 5000 characters are cut to kCapacity
// - 1. The prefix check shows that the tail is lost, not the start.
TEST(RecordText, TextIsCutToTheBuffer) {
    const std::u16string message(5000, u'x');
    TLOwnLogRecord record = FixedRecord();
    record.lpszMessage = message.c_str();
    RecordText text(record, 0, 0);
    const std::u16string_view formatted = text.Format(1);
    EXPECT_EQ(formatted.size(), RecordText::kCapacity - 1);
    EXPECT_TRUE(formatted.starts_with(u"ERROR: -1; xxx"));
}

// The text after the second-last backslash is kept. With fewer than two backslashes the path stays
// whole, as in ".\LogEngine.cpp" and "sdk\".
TEST(RecordText, SourcePathKeepsLastDirectory) {
    const struct {
        const char16_t* path;
        const char16_t* kept;
    } cases[] = {
        {u"c:\\work\\src\\sdk\\AutoLock.cpp", u"sdk\\AutoLock.cpp"},
        {u".\\LogEngine.cpp", u".\\LogEngine.cpp"},
        {u"\\sdk\\AutoLock", u"sdk\\AutoLock"},
        {u"AutoLock", u"AutoLock"},
        {u"sdk\\", u"sdk\\"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        // Left uninitialised, so the empty path passes only if a terminator is written.
        WCHAR out[260];
        ShortenSourcePath(c.path, out);
        EXPECT_EQ(std::u16string_view(out), c.kept);
    }
    const std::u16string longPath(300, u'a');
    WCHAR out[260];
    ShortenSourcePath(longPath.c_str(), out);
    // 259 characters plus the terminator fill the 260 units.
    EXPECT_EQ(std::u16string_view(out), longPath.substr(0, 259));
}

TEST(RecordText, SeverityNames) {
    // The index is the severity: 5 and 6 share a name, and 7 is the first value out of range.
    const char16_t* names[] = {u"DEBUG", u"TRACE",     u"NOTICE",    u"WARNING",
                               u"ERROR", u"MANDATORY", u"MANDATORY", u"bad severity"};
    for (DWORD severity = 0; severity < std::size(names); ++severity)
        EXPECT_EQ(std::u16string_view(SeverityName(severity)), names[severity]);
    // A signed comparison would take this value for -1 and let it past an upper bound.
    EXPECT_EQ(std::u16string_view(SeverityName(0xFFFFFFFF)), u"bad severity");
}

TEST(TextFunctions, MessageIsFormattedAndCutTo511) {
    // In this wide format %s takes UTF-16 text and %hs a narrow string.
    WCHAR* message = TLGetErrorStrW(u"Invalid port %d on %s (%hs)", 7, u"board", "ORVSDI");
    EXPECT_EQ(std::u16string_view(message), u"Invalid port 7 on board (ORVSDI)");
    // The caller hands the text back here, wide texts as the second argument and narrow ones as
    // the first; the pointer is nulled.
    TLDestroyInternalStr(nullptr, &message);
    EXPECT_EQ(message, nullptr);

    const std::u16string text(600, u'm');
    message = TLGetErrorStrW(u"%s", text.c_str());
    EXPECT_EQ(std::u16string_view(message), text.substr(0, 511));
    TLDestroyInternalStr(nullptr, &message);
}

class TimeText : public LogTest {};

TEST_F(TimeText, FromTheLocalClockWithTheRecordDate) {
    SetClock(LocalTime(2026, 3, 5, 7, 8, 9, 45));
    TLOwnLogRecord record{};
    // A value no date has, so the check for 5 proves that the call filled it in.
    record.nDay = -1;
    char* time = TLGetTimeStr(&record);
    EXPECT_STREQ(time, "05.03.2026 07:08:09.45");
    EXPECT_EQ(record.nDay, 5);
    EXPECT_EQ(record.nMonth, 3);
    EXPECT_EQ(record.nYear, 2026);
    TLDestroyInternalStr(&time, nullptr);
    EXPECT_EQ(time, nullptr);

    // Milliseconds print without padding: 45 gives ".45" and 999 gives ".999". A null record is
    // allowed and yields just the text.
    SetClock(LocalTime(2027, 12, 31, 23, 59, 58, 999));
    time = TLGetTimeStr(nullptr);
    EXPECT_STREQ(time, "31.12.2027 23:59:58.999");
    TLDestroyInternalStr(&time, nullptr);
}

} // namespace
} // namespace tallog::test
