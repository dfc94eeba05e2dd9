// The kernel's printf dialect (RtlStringCb*Printf*, DbgPrint): arguments taken from the list
// for '*' and L keep every later conversion on its own argument.
#include "ntddk.h"
#include "ntstrsafe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Compares formatted text with the exact expected result, through the narrow and the wide entry
// point. The helper formats into 256 bytes and expects STATUS_SUCCESS, so truncated output fails
// too. Ordinary conversions follow the ones under test, so an argument read at the wrong size, or
// left unread, spoils the text after it.
std::string narrow(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    EXPECT_EQ(RtlStringCbVPrintfA(text, sizeof(text), format, args), STATUS_SUCCESS);
    va_end(args);
    return text;
}

TEST(KernelFormat, LongDoubleIsReadAsLongDouble) {
    EXPECT_EQ(narrow("%.3Lf|%d", 2.5L, 7), "2.500|7");
    EXPECT_EQ(narrow("%Le|%s", -1.0L, "end"), "-1.000000e+00|end");

    WCHAR wide[32];
    ASSERT_EQ(RtlStringCbPrintfW(wide, sizeof(wide), u"%.1Lf|%d", 0.25L, 3), STATUS_SUCCESS);
    // 0.25 lies exactly halfway between 0.2 and 0.3, and the tie goes to the even digit.
    EXPECT_EQ(std::u16string(wide), u"0.2|3");
}

TEST(KernelFormat, StarWidthAndPrecisionFromArguments) {
    struct Case {
        int width, precision;
        const char* expected;
    } cases[] = {
        {5, 3, "  042|x"},   // both given
        {-5, 3, "042  |x"},  // a negative width left-justifies
        {5, -3, "   42|x"},  // a negative precision is no precision
        {-5, -3, "42   |x"}, // both
    };
    for (const Case& c : cases)
        EXPECT_EQ(narrow("%*.*d|%c", c.width, c.precision, 42, 'x'), c.expected)
            << c.width << " " << c.precision;
    EXPECT_EQ(narrow("%-*.*c|%d", -4, -2, 'y', 9), "y   |9");
    // Precision zero prints no digits for the value 0 and no characters of a string, leaving the
    // two bars.
    EXPECT_EQ(narrow("%.d|%.0s|", 0, "gone"), "||");
}

TEST(KernelFormat, CountedStringsPrintTheirLengthOnly) {
    char ansi_text[] = "abcXYZ";
    // Length is 3 while the text runs on, so reading to the terminator would print XYZ too.
    ANSI_STRING ansi{3, sizeof(ansi_text), ansi_text};
    WCHAR unicode_text[] = u"d\u00e9fXYZ";
    UNICODE_STRING unicode{3 * sizeof(WCHAR), sizeof(unicode_text), unicode_text};

    // The expected literal is split because the hex escape would otherwise take the f as another
    // digit.
    EXPECT_EQ(narrow("[%Z|%wZ|%d]", &ansi, &unicode, 5), "[abc|d\xe9"
                                                         "f|5]");
    EXPECT_EQ(narrow("[%Z|%wZ]", nullptr, nullptr), "[(null)|(null)]");

    WCHAR wide[32];
    ASSERT_EQ(RtlStringCbPrintfW(wide, sizeof(wide), u"[%Z|%wZ|%d]", &ansi, &unicode, 5),
              STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(wide), u"[abc|d\u00e9f|5]");
}

} // namespace
