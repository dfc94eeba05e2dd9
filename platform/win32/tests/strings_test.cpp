/*
 * Exercises conversion between UTF-16 and byte code pages, then the string helpers that compare,
 * copy and change case. The conversion tests first ask for a size, then convert into buffers that
 * fit or fall short, and check the last error after a failure. Text outside ASCII is used so that
 * byte counts, UTF-16 unit counts and character counts differ.
 */
#include "handleapi.h"
#include "stringapiset.h"
#include "velm_crt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePages, MultiByteToWideCharSizesAndShortBuffers) {
    const char* text = "Grüße"; // 7 bytes, 5 characters
    for (UINT page : {UINT(CP_ACP), UINT(CP_OEMCP), UINT(CP_UTF8)}) {
        // Length -1 includes the terminator, so five letters give 6. The explicit length of 7
        // bytes leaves it out and gives 5.
        EXPECT_EQ(MultiByteToWideChar(page, 0, text, -1, nullptr, 0), 6) << page;
        EXPECT_EQ(MultiByteToWideChar(page, 0, text, 7, nullptr, 0), 5) << page;
    }
    WCHAR out[8];
    // The fill leaves no stray zero in the buffer, so the string below ends correctly only if the
    // conversion wrote its own terminator.
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, out, 6), 6);
    EXPECT_EQ(std::u16string(out), u"Grüße");

    SetLastError(0);
    // Five units hold the letters but not the terminator, and the call reports 0 instead of a
    // partial count.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, out, 5), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    struct Bad {
        UINT page;
        DWORD flags;
        const char* in;
        int length;
        WCHAR* out;
        int capacity;
        DWORD error;
    };
    // Each row spoils one argument of an otherwise valid call. The last one uses a flag that
    // CP_ACP accepted above but CP_UTF8 refuses.
    const Bad bad[] = {
        {CP_UTF8, 0, nullptr, -1, out, 8, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, text, 0, out, 8, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, text, -2, out, 8, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, text, -1, nullptr, 8, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, text, -1, out, -1, ERROR_INVALID_PARAMETER},
        {1250, 0, text, -1, out, 8, ERROR_INVALID_PARAMETER},
        {CP_UTF8, MB_PRECOMPOSED, text, -1, out, 8, ERROR_INVALID_FLAGS},
    };
    for (const auto& b : bad) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(b.page, b.flags, b.in, b.length, b.out, b.capacity), 0);
        EXPECT_EQ(GetLastError(), b.error);
    }
}

TEST(CodePages, WideCharToMultiByteRoundTrip) {
    const WCHAR* text = u"Grüße \U0001F600";
    // The four ASCII characters complete the sum: 4 + 2 * 2 + 4 + 1 = 13.
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(size, 13); // two 2-byte letters, a 4-byte emoji and the terminator
    std::string out(static_cast<size_t>(size), '#');
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr), size);
    EXPECT_EQ(out, std::string("Grüße \xF0\x9F\x98\x80", 13));

    // Starting from TRUE shows that the call clears the flag even when it fails.
    BOOL used = TRUE;
    char small[4];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, small, 4, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(used);

    SetLastError(0);
    // The buffer is too short here as well, but passing a used-default pointer with CP_UTF8 is the
    // error that gets reported.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, small, 4, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(WindowsStrings, CompareCopyAndCase) {
    struct Row {
        const WCHAR* a;
        const WCHAR* b;
        int insensitive;
    };
    // A null string sorts before any other, and two nulls are equal. The last row shows that ß
    // does not match SS.
    const Row rows[] = {
        {u"ABC", u"abc", 0},        {u"ÄÖÜ", u"äöü", 0}, {u"Ωmega", u"ωMEGA", 0},
        {u"a", u"B", -1},           {u"b", u"A", 1},     {u"abc", u"abcd", -1},
        {nullptr, u"a", -1},        {u"a", nullptr, 1},  {nullptr, nullptr, 0},
        {u"Straße", u"STRASSE", 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(lstrcmpiW(r.a, r.b), r.insensitive);
    EXPECT_EQ(lstrcmpW(u"abc", u"abc"), 0);
    // This is not code unit order, where u'B' (0x42) would come before u'a' (0x61). Letters decide
    // first, and lower case precedes upper case on a tie.
    EXPECT_EQ(lstrcmpW(u"a", u"B"), -1);
    EXPECT_EQ(lstrcmpW(u"a", u"A"), -1);

    WCHAR buffer[8];
    EXPECT_EQ(lstrcpyW(buffer, u"ab"), buffer);
    EXPECT_EQ(lstrcatW(buffer, u"cd"), buffer);
    EXPECT_EQ(lstrlenW(buffer), 4);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    // The count of 4 includes the terminator, so three characters are copied.
    EXPECT_EQ(lstrcpynW(buffer, u"abcdef", 4), buffer);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);

    EXPECT_EQ(std::u16string(CharUpperW(buffer)), u"ABC");
    EXPECT_EQ(std::u16string(CharLowerW(buffer)), u"abc");
    // A small integer in place of a pointer stands for one character, and the converted character
    // comes back in the same form.
    auto single =
        reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t(u'é'))));
    EXPECT_EQ(single, uintptr_t(u'É'));
}

} // namespace
