/*
 * Builds a message with the SDK from fuzzed arguments, works out the expected text independently,
 * and compares the two. The same message then goes into a log record with random fields, which is
 * written to one of several logs and read back through the debugger capture. The logs must be
 * opened before the first case. Each case drains the capture, so the next one sees just its own
 * record.
 */
#include "user_log_case.h"

#include "fuzz_check.h"

#include "TalLog.h"
#include "velm/win32/text.h"

#include <cstdio>
#include <string>

namespace velm::fuzz {
namespace {

constexpr size_t kMessageMax = 511;
constexpr size_t kRecordMax = 4095;
// Well above both limits, so that the cut at 511 and the cut at 4095 are each reached.
constexpr size_t kTextMax = 5000;
constexpr DWORD kDetails[] = {1, 2, 3, 4, 5, 7};
constexpr DWORD kFirstHandle = 0x46555A00; // one log per detail: handle + detail

std::u16string wide_text(FuzzedDataProvider& data) {
    std::u16string text;
    const size_t n = data.ConsumeIntegralInRange<size_t>(0, kTextMax);
    for (size_t i = 0; i < n && data.remaining_bytes() > 0; ++i) {
        const auto c = data.ConsumeIntegral<char16_t>();
        // The text is passed on as a zero-terminated string, so a zero ends it here and the
        // expected text keeps the same length.
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::u16string decimal(long long v) {
    return win32::to_utf16(std::to_string(v));
}

// The %X reading of a 32-bit value: -1 cast to unsigned gives FFFFFFFF.
std::u16string upper_hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof(text), "%X", v);
    return win32::to_utf16(text);
}

struct Message {
    // Owned by the case and released with TLDestroyInternalStr once the record has been written.
    WCHAR* text;             // from TLGetErrorStrW
    std::u16string expected; // uncut
};

// One of the SDK's message formats with outside text (file names, system texts) in it.
Message make_message(FuzzedDataProvider& data) {
    const std::u16string wide = wide_text(data);
    const std::string narrow = data.ConsumeRandomLengthString(kTextMax);
    const int number = data.ConsumeIntegral<int>();
    const WCHAR* w = wide.c_str();
    const char* n = narrow.c_str();
    // Converted from the pointer, not from `narrow`, whose random bytes may include a zero: %hs
    // stops there, and so must the expectation.
    const std::u16string n16 = win32::to_utf16(n);
    const std::u16string w16 = w;
    switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return {TLGetErrorStrW(u"_wfopen_s %ws failed. Error code=%d(%ws)", w, number, w),
                u"_wfopen_s " + w16 + u" failed. Error code=" + decimal(number) + u"(" + w16 +
                    u")"};
    case 1:
        return {TLGetErrorStrW(u"Can't parse file \"%ws\" on line %d", w, number),
                u"Can't parse file \"" + w16 + u"\" on line " + decimal(number)};
    case 2:
        return {TLGetErrorStrW(u"Can't convert file name %hs", n),
                u"Can't convert file name " + n16};
    case 3:
        return {TLGetErrorStrW(u"CreateFile(%s) failed. GetLastError=%d(0x%X)", w, number, number),
                u"CreateFile(" + w16 + u") failed. GetLastError=" + decimal(number) + u"(0x" +
                    upper_hex(static_cast<unsigned>(number)) + u")"};
    default:
        return {TLGetErrorStrW(u"Can't save TIFF file: %hs = %d", n, number),
                u"Can't save TIFF file: " + n16 + u" = " + decimal(number)};
    }
}

const char16_t* severity_name(DWORD severity) {
    static const char16_t* const kNames[] = {u"DEBUG", u"TRACE",     u"NOTICE",   u"WARNING",
                                             u"ERROR", u"MANDATORY", u"MANDATORY"};
    // Severities are random 32-bit values, so nearly all lie past the table: 5 and 6 both read
    // MANDATORY, 7 reads "bad severity".
    return severity < std::size(kNames) ? kNames[severity] : u"bad severity";
}

// The layouts whose whole text the record's fields give.
bool fixed_layout(DWORD detail, const TLOwnLogRecord& r, std::u16string& text) {
    // The code reads as signed: 0xFFFFFFFF gives -1.
    const std::u16string code = decimal(static_cast<int>(r.dwCode));
    const std::u16string message = r.lpszMessage ? r.lpszMessage : u"undefined";
    if (detail == 1)
        text = severity_name(r.dwSeverity) + (u": " + code) + u"; " + message;
    else if (detail == 2)
        text = u"SV=" + (severity_name(r.dwSeverity) + (u"; CD=" + code)) + u"; MSG=" + message;
    else if (detail == 7)
        text.clear();
    else
        return false;
    // Cut before the line end is added: a 5000-character text leaves 4095 characters, and the
    // caller then expects 4096 with the newline.
    text = text.substr(0, kRecordMax);
    return true;
}

void write_record(FuzzedDataProvider& data, testsupport::DebugCapture& capture,
                  const WCHAR* message) {
    const DWORD detail = kDetails[data.ConsumeIntegralInRange<size_t>(0, std::size(kDetails) - 1)];
    // `file` and `function` are locals of this function because the record holds bare pointers
    // into them until the output call returns.
    const std::u16string file = wide_text(data);
    const std::string function = data.ConsumeRandomLengthString(300);
    TLOwnLogRecord record{};
    record.dwSeverity = data.ConsumeIntegral<DWORD>();
    record.dwCode = data.ConsumeIntegral<DWORD>();
    record.dwLine = data.ConsumeIntegral<DWORD>();
    record.nDay = -1;
    char* time = TLGetTimeStr(&record);
    record.lpszTime = time;
    record.lpszComponent = "\"Lookup Table Functions\"";
    record.lpszModule = "ORVSDI";
    // Each of these three pointers is null about half the time, to exercise the layouts' handling
    // of absent fields.
    record.lpszFile = data.ConsumeBool() ? file.c_str() : nullptr;
    record.lpszFunction = data.ConsumeBool() ? function.c_str() : nullptr;
    record.lpszMessage = data.ConsumeBool() ? message : nullptr;
    require(TLOwnLogOutput(kFirstHandle + detail, &record) == 0, "TLOwnLogOutput refused");
    TLDestroyInternalStr(&time, nullptr);

    // Holds for every detail, including 3 to 5, whose text is not predicted: one newline at the
    // end and at most 4095 characters before it.
    const std::u16string got = capture.take();
    require(!got.empty() && got.back() == u'\n' && got.size() <= kRecordMax + 1,
            "a record reached the debugger longer than its layout allows");
    std::u16string want;
    if (fixed_layout(detail, record, want))
        require(got == want + u"\n", "a record's layout reads otherwise than its fields");
}

} // namespace

void open_user_logs(testsupport::DebugCapture& capture) {
    for (DWORD detail : kDetails) {
        const DWORD handle = kFirstHandle + detail;
        require(TLCreateOwnLog(handle) == 0, "TLCreateOwnLog");
        require(TLInitOwnLogW(handle, u"fuzz", nullptr, 0, 0, 0, 0, detail) == 0, "TLInitOwnLogW");
        require(TLSetOwnLogSeverityThreshold(handle, 0, TL_OUTPUT_IDE) == 0,
                "TLSetOwnLogSeverityThreshold");
    }
    // Discards whatever opening the logs wrote, which would otherwise be taken as part of the
    // first case's record.
    capture.take();
}

void close_user_logs() {
    for (DWORD detail : kDetails)
        TLCloseOwnLog(kFirstHandle + detail);
}

void run_user_log_case(FuzzedDataProvider& data, testsupport::DebugCapture& capture) {
    Message message = make_message(data);
    const std::u16string got(win32::wview(message.text));
    // The size test is what catches a text cut too early, since the prefix comparison alone would
    // accept it. An expected text of 600 characters must give exactly 511, one of 40 must give 40.
    require(got == message.expected.substr(0, std::min(kMessageMax, got.size())) &&
                got.size() == std::min(kMessageMax, message.expected.size()),
            "TLGetErrorStrW did not give the formatted text cut to 511 characters");
    write_record(data, capture, message.text);
    TLDestroyInternalStr(nullptr, &message.text);
}

} // namespace velm::fuzz
