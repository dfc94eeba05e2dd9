#include "velm_crt.h"
#include "velm/win32/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(Scan, LookupTableLines) {
    struct Row {
        const WCHAR* line;
        int result;
        // Slots past the last successful conversion hold -9, the filler used for v below, so each
        // row also proves that unreached targets stay untouched.
        int values[4];
    };
    // %i picks the base from the prefix, so 010 is octal 8 and 0X1f is 31. Text after the last
    // conversion is ignored, which is why 255xyz still gives 255. A mismatch before the first
    // conversion returns 0, while input that runs out first returns EOF, even when it held only
    // spaces.
    const Row rows[] = {
        {u"0x10, 1, 2, 3", 4, {16, 1, 2, 3}},
        {u"  7,1 ,2,  3 -- comment", 4, {7, 1, 2, 3}},
        {u"010, 0X1f, -3, 255xyz", 4, {8, 31, -3, 255}},
        {u"1, 2, 3", 3, {1, 2, 3, -9}},
        {u"1, 2, x", 2, {1, 2, -9, -9}},
        {u"letters", 0, {-9, -9, -9, -9}},
        {u"", EOF, {-9, -9, -9, -9}},
        {u"   ", EOF, {-9, -9, -9, -9}},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        int v[4] = {-9, -9, -9, -9};
        // White space in the format matches any run of it, including none, so the same format
        // accepts "7,1 ,2,  3".
        EXPECT_EQ(swscanf(rows[r].line, u"%i , %i , %i , %i", &v[0], &v[1], &v[2], &v[3]),
                  rows[r].result)
            << "row " << r;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i], rows[r].values[i]) << "row " << r << " value " << i;
    }
}

TEST(Scan, ConversionsWidthsAndTargets) {
    LONGLONG big = 0;
    unsigned hex = 0, oct = 0, dec = 0;
    // %I64i is the Microsoft spelling of a 64-bit conversion, and this value does not fit in 32
    // bits, so a narrower store would show. %o reads 17 as 1*8+7 = 15, and %u accepts -1 and wraps
    // it to the largest value.
    EXPECT_EQ(swscanf(u"0x123456789A ff 17 -1", u"%I64i %x %o %u", &big, &hex, &oct, &dec), 4);
    EXPECT_EQ(big, 0x123456789ALL);
    EXPECT_EQ(hex, 0xFFu);
    EXPECT_EQ(oct, 15u);
    EXPECT_EQ(dec, 0xFFFFFFFFu);

    float f = 0;
    double d = 0;
    int a = 0, b = 0;
    // Widths split one run of digits: %3d takes 123 and %2d continues with 45, with no separator
    // between them.
    EXPECT_EQ(swscanf(u"1.5 2.25e1 12345", u"%f %lf %3d%2d", &f, &d, &a, &b), 4);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 22.5);
    EXPECT_EQ(a, 123);
    EXPECT_EQ(b, 45);

    WCHAR word[16] = {}, letters[16] = {}, rest[16] = {};
    WCHAR c = 0;
    char narrow[16] = {};
    // %s skips leading white space, but %c and %[ do not, hence the spaces before them in the
    // format. In abc123 the first set stops at the 1, and the second takes 123 up to the next
    // space. %hs stores narrow text, converted from UTF-16 to UTF-8.
    EXPECT_EQ(swscanf(u"  héllo x abc123 Grüße,5", u"%s %c %[a-z]%[^ ] %hs", word, &c, letters,
                      rest, narrow),
              5);
    EXPECT_EQ(std::u16string(word), u"héllo");
    EXPECT_EQ(c, u'x');
    EXPECT_EQ(std::u16string(letters), u"abc");
    EXPECT_EQ(std::u16string(rest), u"123");
    EXPECT_STREQ(narrow, "Grüße,5");

    // A narrow target with a width holds at most that many bytes, whole characters only.
    char small[4] = {'#', '#', '#', '#'};
    // The ä takes two bytes and the ö would bring the total to four, over the width of three, so
    // storing stops after the ä. The width leaves out the terminator, which is why the array has
    // four bytes.
    EXPECT_EQ(swscanf(u"äöü", u"%3hs", small), 1);
    EXPECT_STREQ(small, "ä");

    int kept = -1, second = -1;
    // A starred conversion consumes the 5 but neither stores nor counts it, so the result is 1.
    EXPECT_EQ(swscanf(u"5 6", u"%*d %d", &kept), 1);
    EXPECT_EQ(kept, 6);
    // A literal that does not match stops the scan with 0, not EOF, because input was still there.
    EXPECT_EQ(swscanf(u"b5", u"a%d", &kept), 0);
    // Input that ends after one conversion returns the count so far; EOF is kept for the case
    // where nothing was converted.
    EXPECT_EQ(swscanf(u"5", u"%d %d", &kept, &second), 1);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(swscanf(u"50%", u"%d%%", &kept), 1);
    EXPECT_EQ(swscanf(nullptr, u"%d", &kept), EOF);
}

TEST(Numbers, WcstolFamilyEdges) {
    struct Row {
        const WCHAR* text;
        int base;
        // Wide enough to hold both the signed and the unsigned 32-bit limits, so both tables can
        // share the type.
        long long value;
        // Distance from the start of the text to the end pointer, counting skipped spaces, sign
        // and prefix.
        size_t consumed;
        int error;
    };
    // The limits are those of a 32-bit long, as on Windows. Out-of-range text clamps and sets
    // ERANGE, yet the end pointer still passes every digit, 23 in the longest row. In base 0 the
    // text 08 is octal and stops before the 8. A 0x with no hex digit after it counts as a plain
    // 0, and base 1 is invalid and consumes nothing.
    const Row longs[] = {
        {u"123", 10, 123, 3, 0},
        {u"  -0x1F", 0, -31, 7, 0},
        {u"0x1F", 16, 31, 4, 0},
        {u"1F", 16, 31, 2, 0},
        {u"017", 0, 15, 3, 0},
        {u"08", 0, 0, 1, 0},
        {u"0x", 16, 0, 1, 0},
        {u"xyz", 10, 0, 0, 0},
        {u"2147483647", 10, 2147483647, 10, 0},
        {u"2147483648", 10, 2147483647, 10, ERANGE},
        {u"-2147483648", 10, -2147483647LL - 1, 11, 0},
        {u"-2147483649", 10, -2147483647LL - 1, 11, ERANGE},
        {u"99999999999999999999999", 10, 2147483647, 23, ERANGE},
        {u"12", 1, 0, 0, EINVAL},
    };
    for (const auto& row : longs) {
        WCHAR* end = nullptr;
        // Successful library calls do not reset errno, so an ERANGE from an earlier row would
        // otherwise leak into this one.
        errno = 0;
        EXPECT_EQ(wcstol(row.text, &end, row.base), row.value) << row.consumed;
        EXPECT_EQ(static_cast<size_t>(end - row.text), row.consumed);
        EXPECT_EQ(errno, row.error);
    }

    // A minus sign is valid for unsigned parsing: -1 is negated modulo 2^32 to 0xFFFFFFFF without
    // an error, unlike 4294967296, which clamps to the same value with ERANGE.
    const Row ulongs[] = {
        {u"4294967295", 10, 0xFFFFFFFF, 10, 0},
        {u"4294967296", 10, 0xFFFFFFFF, 10, ERANGE},
        {u"-1", 10, 0xFFFFFFFF, 2, 0},
        {u"0xffffffff", 0, 0xFFFFFFFF, 10, 0},
        {u"+7", 10, 7, 2, 0},
    };
    for (const auto& row : ulongs) {
        WCHAR* end = nullptr;
        errno = 0;
        EXPECT_EQ(wcstoul(row.text, &end, row.base), static_cast<ULONG>(row.value));
        EXPECT_EQ(static_cast<size_t>(end - row.text), row.consumed);
        EXPECT_EQ(errno, row.error);
    }

    errno = 0;
    // The text is one below the smallest 64-bit value, so the result clamps. The end pointer may
    // be null.
    EXPECT_EQ(_wcstoi64(u"-9223372036854775809", nullptr, 10), INT64_MIN);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(_wcstoui64(u"18446744073709551615", nullptr, 10), UINT64_MAX);
    EXPECT_EQ(_wtoi(u" 42abc"), 42);
    // Overflow saturates here too and does not wrap.
    EXPECT_EQ(_wtoi(u"99999999999"), INT32_MAX);
    EXPECT_EQ(_wtol(u"-12"), -12);

    WCHAR* end = nullptr;
    EXPECT_EQ(wcstod(u" 1.5e3xyz", &end), 1500.0);
    EXPECT_EQ(*end, u'x');
    const WCHAR* nothing = u"abc";
    EXPECT_EQ(wcstod(nothing, &end), 0.0);
    // With no number found, the end pointer goes back to the start of the text, which is how a
    // caller tells this from a real 0.
    EXPECT_EQ(end, nothing);
}

TEST(Strings, WideStringFunctions) {
    WCHAR buffer[16];
    EXPECT_EQ(wcslen(u"héllo"), 5u);
    wcscpy(buffer, u"abc");
    wcscat(buffer, u"DEF");
    EXPECT_EQ(std::u16string(buffer), u"abcDEF");
    EXPECT_EQ(wcscmp(buffer, u"abcDEF"), 0);
    EXPECT_LT(wcsncmp(u"abcA", u"abcB", 4), 0);
    EXPECT_EQ(wcsncmp(u"abcA", u"abcB", 3), 0);
    // Case folding has to cover Ä and ä as well as ASCII, while the punctuation of a device path
    // compares as is.
    EXPECT_EQ(_wcsicmp(u"\\\\?\\PCI#Ven_ÄB", u"\\\\?\\pci#VEN_äb"), 0);
    EXPECT_GT(_wcsicmp(u"b", u"A"), 0);
    EXPECT_EQ(_wcsnicmp(u"ABCx", u"abcy", 3), 0);
    EXPECT_EQ(wcschr(buffer, u'D'), buffer + 3);
    EXPECT_EQ(wcschr(buffer, u'z'), nullptr);
    const WCHAR* path = u"dir\\sub\\file";
    EXPECT_EQ(wcsrchr(path, u'\\'), path + 7);
    EXPECT_EQ(wcsstr(path, u"sub"), path + 4);
    // An empty search string matches at the very start.
    EXPECT_EQ(wcsstr(path, u""), path);
    EXPECT_EQ(wcsstr(path, u"subx"), nullptr);

    WCHAR* copy = _wcsdup(u"dup");
    EXPECT_EQ(std::u16string(copy), u"dup");
    // The copy comes from the C heap and belongs to the caller, so it is released with free.
    free(copy);

    EXPECT_EQ(towupper(u'é'), u'É');
    EXPECT_EQ(towlower(u'Ω'), u'ω');
    // ß has no single-character capital in the simple case mapping, so it maps to itself.
    EXPECT_EQ(towupper(u'ß'), u'ß');
}

TEST(Strings, CheckedCopies) {
    // Room for three characters and the terminator, so "abc" is the longest text that fits.
    WCHAR small[4];
    EXPECT_EQ(wcscpy_s(small, u"abc"), 0);
    EXPECT_EQ(std::u16string(small), u"abc");
    // A copy that does not fit is not cut short: it reports ERANGE and leaves the target empty.
    // The failed append below does the same and loses the text already there.
    EXPECT_EQ(wcscpy_s(small, u"abcd"), ERANGE);
    EXPECT_EQ(small[0], 0);
    wcscpy_s(small, u"ab");
    EXPECT_EQ(wcscat_s(small, u"c"), 0);
    EXPECT_EQ(wcscat_s(small, u"d"), ERANGE);
    EXPECT_EQ(small[0], 0);
    // _TRUNCATE asks for as much as fits, and STRUNCATE reports that text was lost. An explicit
    // count of 2 is a plain success, since only two characters were asked for.
    EXPECT_EQ(wcsncpy_s(small, u"abcdef", _TRUNCATE), STRUNCATE);
    EXPECT_EQ(std::u16string(small), u"abc");
    EXPECT_EQ(wcsncpy_s(small, u"abcdef", 2), 0);
    EXPECT_EQ(std::u16string(small), u"ab");
    EXPECT_EQ(wcscpy_s(small, nullptr), EINVAL);
    // The size is passed by hand because a null pointer has no array length to deduce.
    EXPECT_EQ(wcscpy_s(nullptr, 4, u"a"), EINVAL);
    EXPECT_FALSE(std::u16string(_wcserror(ENOENT)).empty());
}

TEST(Time, AsctimeIsMsvcShaped) {
    struct tm t = {};
    t.tm_sec = 55;
    t.tm_min = 3;
    t.tm_hour = 2;
    t.tm_mday = 2;
    t.tm_mon = 0;
    // Years count from 1900, so 80 is 1980; months count from 0.
    t.tm_year = 80;
    t.tm_wday = 3;
    // The day is padded with a zero, as the Microsoft runtime does, where the C standard's form
    // pads with a space.
    EXPECT_STREQ(asctime(&t), "Wed Jan 02 02:03:55 1980\n");
    EXPECT_EQ(std::u16string(_wasctime(&t)), u"Wed Jan 02 02:03:55 1980\n");
    // Valid months are 0 to 11, so 12 is out of range and yields null instead of text.
    t.tm_mon = 12;
    EXPECT_EQ(asctime(&t), nullptr);
    EXPECT_EQ(asctime(nullptr), nullptr);
}

class TextFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/velm-crt-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("VELMORA_HOME", pattern, 1);
    }
    void TearDown() override {
        unsetenv("VELMORA_HOME");
        std::filesystem::remove_all(home_);
    }
    std::string bytes(const char* name) {
        std::ifstream in(velm::win32::drive_c() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void put_bytes(const char* name, const std::string& data) {
        std::ofstream(velm::win32::drive_c() / name, std::ios::binary) << data;
    }

    std::filesystem::path home_;
};

TEST_F(TextFile, WritesCrLfAndReadsLinesBack) {
    FILE* f = nullptr;
    ASSERT_EQ(_wfopen_s(&f, u"c:\\table.txt", u"w"), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fputws(u"-- Grüße\n", f), 0);
    // The result counts the ten characters of "0, 255, x\n" as the caller wrote them, without the
    // carriage return added on the way to the file.
    EXPECT_EQ(fwprintf(f, u"%d, %d, %s\n", 0, 255, u"x"), 10);
    // Narrow output on the same stream gets the carriage return too, so the translation must not
    // live in the wide functions alone.
    std::fprintf(f, "narrow\n");
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(bytes("table.txt"), "-- Grüße\r\n0, 255, x\r\nnarrow\r\n");

    ASSERT_EQ(_wfopen_s(&f, u"c:\\table.txt", u"rt"), 0);
    WCHAR line[256];
    ASSERT_NE(fgetws(line, 256, f), nullptr);
    EXPECT_EQ(std::u16string(line), u"-- Grüße\n");
    // A short buffer takes count - 1 characters and leaves the rest for the next call.
    ASSERT_EQ(fgetws(line, 4, f), line);
    EXPECT_EQ(std::u16string(line), u"0, ");
    ASSERT_NE(fgetws(line, 256, f), nullptr);
    EXPECT_EQ(std::u16string(line), u"255, x\n");
    ASSERT_NE(fgetws(line, 256, f), nullptr);
    EXPECT_EQ(fgetws(line, 256, f), nullptr);
    fclose(f);
}

TEST_F(TextFile, ReadingDropsCarriageReturnsBinaryKeepsThem) {
    put_bytes("mixed.txt", "a\r\nb\rc\n\r\r\nend");
    FILE* f = _wfopen(u"c:\\mixed.txt", u"r");
    ASSERT_NE(f, nullptr);
    WCHAR line[64];
    std::u16string all;
    while (fgetws(line, 64, f))
        all += line;
    fclose(f);
    // Text mode drops every carriage return, including the lone one inside b\rc and both of those
    // in \r\r\n, not just the one that belongs to a line ending.
    EXPECT_EQ(all, u"a\nbc\n\nend");

    ASSERT_EQ(_wfopen_s(&f, u"c:\\mixed.txt", u"rb"), 0);
    ASSERT_NE(fgetws(line, 64, f), nullptr);
    EXPECT_EQ(std::u16string(line), u"a\r\n");
    fclose(f);

    ASSERT_EQ(_wfopen_s(&f, u"c:\\mixed.txt", u"ab"), 0);
    // In binary mode the newline is stored as one byte, with no carriage return before it.
    fputws(u"\n", f);
    fclose(f);
    EXPECT_EQ(bytes("mixed.txt"), "a\r\nb\rc\n\r\r\nend\n");
}

TEST_F(TextFile, OpenErrors) {
    // Starts as a non-null value to prove that a failed open stores null.
    FILE* f = reinterpret_cast<FILE*>(1);
    EXPECT_EQ(_wfopen_s(&f, u"c:\\missing.txt", u"r"), ENOENT);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(_wfopen_s(&f, u"c:\\no\\dir.txt", u"w"), ENOENT);
    // Rejected are an empty mode, an unknown first letter, b together with t, a ccs option and an
    // unknown trailing letter. The file does not exist either, so EINVAL for the read modes shows
    // that the mode error wins over ENOENT.
    for (const WCHAR* mode : {u"", u"x", u"rbt", u"r, ccs=UTF-8", u"rq"})
        EXPECT_EQ(_wfopen_s(&f, u"c:\\a.txt", mode), EINVAL);
    EXPECT_EQ(_wfopen_s(&f, nullptr, u"r"), EINVAL);
    EXPECT_EQ(_wfopen_s(nullptr, u"c:\\a.txt", u"r"), EINVAL);
    EXPECT_EQ(_wfopen_s(&f, u"c:\\", u"r+"), EACCES);
}

} // namespace
