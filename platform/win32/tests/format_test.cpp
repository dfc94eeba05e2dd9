/*
 * Checks printf-style formatting in its narrow and wide forms, first by the text produced, then by
 * what is stored and returned when the buffer is too small. The narrow and wide helpers format
 * into a local buffer and return a string, and EXPECT_BOTH gives one argument list to both so
 * their results cannot drift apart. Conversions whose argument width depends on the formatter are
 * tested through the helpers directly. The truncation tests call the bounded functions on
 * '#'-filled buffers, so untouched characters stay visible.
 */
#include "stringapiset.h"
#include "velm_crt.h"
#include "velm/win32/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using velm::win32::to_utf16;

namespace {

// The string is built from the returned count, because text of exactly 512 characters fits but
// leaves no room for a terminator. A negative count means the text was cut and yields "<cut>".
std::string narrow(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = _vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? "<cut>" : std::string(buffer, static_cast<size_t>(n));
}

// The limit is counted in WCHAR elements, not bytes, so sizeof buffer would be wrong here.
std::u16string wide(const WCHAR* format, ...) {
    WCHAR buffer[512];
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(buffer, 512, format, args);
    va_end(args);
    return n < 0 ? u"<cut>" : std::u16string(buffer, static_cast<size_t>(n));
}

// The same format and arguments through the narrow and the wide formatter.
#define EXPECT_BOTH(expected, format, ...)                                                         \
    do {                                                                                           \
        EXPECT_EQ(narrow(format, __VA_ARGS__), expected) << format;                                \
        EXPECT_EQ(wide(u"" format, __VA_ARGS__), to_utf16(expected)) << format;                    \
    } while (0)

TEST(Format, IntegerConversionsSizesAndFlags) {
    EXPECT_BOTH("-5|42|4294967295", "%d|%i|%u", -5, 42, -1);
    // The # prefix is left out for a zero value, so %#X of 0 prints a plain 0.
    EXPECT_BOTH("ff FF 10 0xff 010 0", "%x %X %o %#x %#o %#X", 255, 255, 8, 255, 8, 0);
    EXPECT_BOTH("   42|42   |00042|+42| 42|-0042", "%5d|%-5d|%05d|%+d|% d|%05d", 42, 42, 42, 42, 42,
                -42);
    // A precision sets the minimum number of digits and cancels the 0 flag, so %08.3d of 7 is 007
    // padded with spaces. Zero with precision 0 prints no digits at all, except that # keeps one 0
    // in octal.
    EXPECT_BOTH("007|     007||0", "%.3d|%08.3d|%.0d|%#.0o", 7, 7, 0, 0);
    // Each * takes an int from the arguments before the value. A negative width means
    // left-aligned: -4 with 1 gives "1" and three spaces.
    EXPECT_BOTH("   1|2  |005|1   ", "%*d|%-*d|%.*d|%*d", 4, 1, 3, 2, 3, 5, -4, 1);
    EXPECT_BOTH("-9223372036854775808 18446744073709551615 abcdef0123 ABCDEF0123",
                "%I64d %I64u %I64x %I64X", INT64_MIN, UINT64_MAX, 0xABCDEF0123ULL, 0xABCDEF0123ULL);
    EXPECT_BOTH("0x0000000000001234|-7 7", "0x%016I64X|%lld %llu", 0x1234ULL, -7LL, 7ULL);
    EXPECT_BOTH("-1 -3 18446744073709551615 12", "%I32d %Id %Iu %zu", -1, intptr_t(-3), SIZE_MAX,
                size_t(12));
    // The h and hh sizes cut the promoted int back: 70000 - 65536 = 4464, 65537 becomes 1, and
    // 0x1FF keeps its low byte ff.
    EXPECT_BOTH("4464 1 ff", "%hd %hu %hhx", 70000, 65537, 0x1FF);
    // LONG and ULONG are 32 bits on Windows, so %ld and %lu must read 32-bit values even where the
    // host's long is wider.
    EXPECT_BOTH("-1 4294967295", "%ld %lu", LONG(-1), ULONG(0xFFFFFFFF));
    EXPECT_BOTH("0000000000001234|00000000DEADBEEF", "%p|%p", reinterpret_cast<void*>(0x1234),
                reinterpret_cast<void*>(0xDEADBEEF));
    // The log's time text.
    EXPECT_BOTH("02.01.1980 02:03:55.7", "%02d.%02d.%d %02d:%02d:%02d.%hu", 2, 1, 1980, 2, 3, 55,
                static_cast<unsigned short>(7));
}

TEST(Format, FloatsPercentCharsAndOddities) {
    EXPECT_BOTH("1.234568e+04 1.234568E+04 12345.678000 12345.68", "%e %E %f %.2f", 12345.678,
                12345.678, 12345.678, 12345.678);
    // %G switches to exponent form because the exponent of 1e6 reaches the default precision of 6.
    // Infinity is padded with spaces even under the 0 flag.
    EXPECT_BOTH("12345.7 1E+06 0.5 +1.5  -2.50|-02.50|2.5   |   inf",
                "%g %G %.1f %+.1f %6.2f|%06.2f|%-6.1f|%06f", 12345.678, 1e6, 0.5, 1.5, -2.5, -2.5,
                2.5, HUGE_VAL);
    EXPECT_BOTH("100% A|  B|C  |", "100%% %c|%3c|%-3c|", 'A', 'B', 'C');
    // %n is refused: it prints nothing and writes nothing.
    int written = 7;
    EXPECT_BOTH("ab", "a%nb", &written);
    EXPECT_EQ(written, 7);
    // Unknown conversions are copied as they stand.
    EXPECT_BOTH("%y5|%", "%y%d|%", 5);
}

TEST(Format, StringsCrossWidths) {
    // Plain %s follows the formatter's own width and %S takes the opposite one, so they swap
    // meaning between the two calls. %hs is narrow and %ls and %ws are wide in both.
    EXPECT_EQ(wide(u"%s|%S|%hs|%ls|%ws", u"wide", "narrow", "hs", u"ls", u"ws"),
              u"wide|narrow|hs|ls|ws");
    EXPECT_EQ(narrow("%s|%S|%hs|%ls|%ws", "narrow", u"wide", "hs", u"ls", u"ws"),
              "narrow|wide|hs|ls|ws");
    EXPECT_EQ(wide(u"%hs|%c%hc%C%lc", "Grüße", u'x', 'y', 'z', u'é'), u"Grüße|xyzé");
    EXPECT_EQ(narrow("%ls|%c%lc%C%hc", u"Grüße", 'a', u'é', u'ß', 'b'), "Grüße|aéßb");
    // Precision cuts first and width pads afterwards: %5.1s turns "yz" into "y" behind four
    // spaces.
    EXPECT_EQ(wide(u"%6hs|%-4s|%.2hs|%5.1s|", "ab", u"x", "abc", u"yz"), u"    ab|x   |ab|    y|");
    // Precision never splits a character of the converted text.
    EXPECT_EQ(narrow("[%.1S][%.3S]", u"é", u"aéb"), "[][aé]");
    // Precision bounds what is read: the source need not be terminated.
    const char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(wide(u"%.3hs", unterminated), u"abc");
}

// The replacement text obeys precision and width like any other string: %.3ls leaves "(nu" and %8s
// adds two spaces in front.
TEST(Format, NullStringsPrintNull) {
    EXPECT_EQ(wide(u"%s|%hs|%S|%.3ls", nullptr, nullptr, nullptr, nullptr),
              u"(null)|(null)|(null)|(nu");
    EXPECT_EQ(narrow("%s|%ls|%8s", nullptr, nullptr, nullptr), "(null)|(null)|  (null)");
}

// Each row formats "12345" (or a longer text) into a sentinel-filled buffer.
struct TruncationCase {
    const char* name;
    // Receives the row's buffer of 8. The size query ignores it and passes null, so the sentinels
    // must survive.
    std::function<int(WCHAR*)> call;
    int result;
    std::u16string stored; // up to the first terminator, or the whole buffer of 8
    int error;             // errno after the call, 0 when not checked
};

TEST(Format, TruncationRules) {
    const WCHAR* f = u"%d";
    int v = 12345;
    // The count means something different in each family. _snwprintf may fill it completely
    // without a terminator, so a count of 4 stores 1234. swprintf reserves one place for the
    // terminator and stores 123. swprintf_s empties the buffer when the text does not fit.
    // _snwprintf_s accepts a cut made by its count or by _TRUNCATE, but empties the buffer when
    // the buffer itself is what runs out.
    std::vector<TruncationCase> cases = {
        {"_snwprintf fits", [&](WCHAR* b) { return _snwprintf(b, 10, f, v); }, 5, u"12345", 0},
        {"_snwprintf exactly", [&](WCHAR* b) { return _snwprintf(b, 5, f, v); }, 5, u"12345###", 0},
        {"_snwprintf cut", [&](WCHAR* b) { return _snwprintf(b, 4, f, v); }, -1, u"1234####", 0},
        {"_snwprintf size query", [&](WCHAR*) { return _snwprintf(nullptr, 0, f, v); }, 5,
         u"########", 0},
        {"swprintf cut", [&](WCHAR* b) { return swprintf(b, 4, f, v); }, -1, u"123", 0},
        {"swprintf fits", [&](WCHAR* b) { return swprintf(b, 6, f, v); }, 5, u"12345", 0},
        {"swprintf_s too small", [&](WCHAR* b) { return swprintf_s(b, 5, f, v); }, -1, u"", ERANGE},
        {"swprintf_s null format", [&](WCHAR* b) { return swprintf_s(b, 5, nullptr); }, -1, u"",
         EINVAL},
        {"_snwprintf_s count", [&](WCHAR* b) { return _snwprintf_s(b, 10, 3, f, v); }, -1, u"123",
         0},
        {"_snwprintf_s truncate", [&](WCHAR* b) { return _snwprintf_s(b, 4, _TRUNCATE, f, v); }, -1,
         u"123", 0},
        {"_snwprintf_s overflow", [&](WCHAR* b) { return _snwprintf_s(b, 4, 10, f, v); }, -1, u"",
         ERANGE},
        {"wsprintfW", [&](WCHAR* b) { return wsprintfW(b, f, v); }, 5, u"12345", 0},
    };
    for (const auto& c : cases) {
        WCHAR buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        // A successful call need not clear errno, so a value left by an earlier row could pass for
        // this one's.
        errno = 0;
        EXPECT_EQ(c.call(buffer), c.result) << c.name;
        // Without a terminator the search ends at the buffer's end and all 8 characters are
        // compared, which shows both a missing terminator and any write past the count.
        std::u16string stored(buffer, std::find(std::begin(buffer), std::end(buffer), 0));
        EXPECT_EQ(stored, c.stored) << c.name;
        if (c.error) {
            EXPECT_EQ(errno, c.error) << c.name;
        }
    }
}

TEST(Format, NarrowTruncationAndLimits) {
    char buffer[8] = "#######";
    EXPECT_EQ(_snprintf(buffer, 3, "%s", "abcdef"), -1);
    // The fourth character is still '#', so the cut text got no terminator.
    EXPECT_EQ(std::string(buffer, 4), "abc#");
    EXPECT_EQ(sprintf_s(buffer, "%d", 42), 2);
    EXPECT_STREQ(buffer, "42");
    // _TRUNCATE keeps what fits beside the terminator: seven characters in a buffer of eight.
    EXPECT_EQ(_snprintf_s(buffer, sizeof buffer, _TRUNCATE, "%s", "abcdefghij"), -1);
    EXPECT_STREQ(buffer, "abcdefg");

    // Huge widths and precisions only count what does not fit.
    EXPECT_EQ(_snprintf(buffer, 4, "%2147483647d%.2147483647d%.2147483647f", 1, 1, 1.0), -1);
    // The first conversion alone pads with 2147483646 spaces, so the four stored characters are
    // all spaces. The three lengths together exceed an int, and the result must still be -1, not a
    // wrapped count.
    EXPECT_EQ(std::string(buffer, 4), "    ");

    // wsprintfW stops at 1024 characters, the terminator included.
    std::u16string longer(1100, u'x');
    // The buffer is larger than both the text and the limit, so a write beyond the limit would
    // replace a '#' instead of leaving the buffer.
    std::vector<WCHAR> out(1200, u'#');
    EXPECT_EQ(wsprintfW(out.data(), u"%s", longer.c_str()), 1023);
    EXPECT_EQ(out[1023], 0);
    EXPECT_EQ(out[1024], u'#');
}

} // namespace
