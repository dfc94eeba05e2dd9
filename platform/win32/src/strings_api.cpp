// Code-page conversion and the Windows string functions (lstr*, CharUpper/Lower, wsprintf).
#include "stringapiset.h"
#include "handleapi.h"
#include "velm_crt.h"
#include "velm/win32/format.h"
#include "velm/win32/text.h"

#include <cstring>
#include <string_view>

using velm::win32::wlen;

namespace {

// Converts text between UTF-8 and UTF-16 and implements the Windows calls that measure, copy,
// compare, change case and format wide strings. Each accepted code page is treated as UTF-8. Both
// conversions check arguments, then flags, convert the whole text into a temporary string, and let
// deliver copy it or report its size. Their failures go through fail, which sets the last error
// and yields 0.
bool utf8_code_page(UINT code_page) {
    return code_page == CP_ACP || code_page == CP_OEMCP || code_page == CP_THREAD_ACP ||
           code_page == CP_UTF8;
}

// The ANSI pages take MB_PRECOMPOSED (which changes nothing here); UTF-8 takes no flags.
bool valid_flags(UINT code_page, DWORD flags) {
    return flags == 0 || (code_page != CP_UTF8 && flags == MB_PRECOMPOSED);
}

int fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// Copies the converted text out, or reports its size when the output size is 0.
template <class C> int deliver(const std::basic_string<C>& text, C* out, int capacity) {
    // No terminator is added here: the count has one only if the input length took it in. For
    // "ab", length -1 gives 3 and length 2 gives 2.
    if (capacity == 0)
        return static_cast<int>(text.size());
    // An exact fit is accepted. A short buffer is left untouched, not partly filled.
    if (text.size() > static_cast<size_t>(capacity))
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(out, text.data(), text.size() * sizeof(C));
    return static_cast<int>(text.size());
}

// Common argument checks; length -1 takes the text through its terminator.
template <class In, class Out>
bool valid_arguments(const In* in, int& length, const Out* out, int capacity) {
    // A null output passes only with capacity 0, the size query. Equal pointers are refused
    // because the conversion cannot run in place.
    if (!in || length == 0 || length < -1 || capacity < 0 || (capacity > 0 && !out) ||
        static_cast<const void*>(in) == static_cast<const void*>(out))
        return false;
    // The length is rewritten through the reference, so "abc" with -1 becomes 4 and the callers
    // can cast it to size_t.
    if (length == -1)
        length = static_cast<int>(std::basic_string_view<In>(in).size() + 1);
    return true;
}

} // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    if (!utf8_code_page(CodePage) ||
        !valid_arguments(lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar))
        return fail(ERROR_INVALID_PARAMETER);
    if (!valid_flags(CodePage, dwFlags))
        return fail(ERROR_INVALID_FLAGS);
    auto wide = velm::win32::to_utf16({lpMultiByteStr, static_cast<size_t>(cbMultiByte)});
    return deliver(wide, lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    if (!utf8_code_page(CodePage) ||
        !valid_arguments(lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte))
        return fail(ERROR_INVALID_PARAMETER);
    // UTF-8 never falls back to a default character, so it refuses to be given one.
    if (CodePage == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar))
        return fail(ERROR_INVALID_PARAMETER);
    if (dwFlags != 0)
        return fail(ERROR_INVALID_FLAGS);
    // Only pages other than CP_UTF8 get here with this pointer set. It is cleared before delivery,
    // so a size query or a short buffer clears it too.
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = FALSE;
    auto narrow = velm::win32::to_utf8({lpWideCharStr, static_cast<size_t>(cchWideChar)});
    return deliver(narrow, lpMultiByteStr, cbMultiByte);
}

int WINAPI lstrlenW(LPCWSTR lpString) {
    return static_cast<int>(wlen(lpString));
}

// The copy is unbounded: the destination must have room for the source and its terminator.
LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2)
        return nullptr;
    return wcscpy(lpString1, lpString2);
}

LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2)
        return nullptr;
    // With no room even for a terminator, the buffer stays as it is.
    if (iMaxLength <= 0)
        return lpString1;
    int i = 0;
    // One place is kept for the terminator: a limit of 4 copies "abc" out of "abcdef".
    for (; i < iMaxLength - 1 && lpString2[i]; ++i)
        lpString1[i] = lpString2[i];
    lpString1[i] = 0;
    return lpString1;
}

LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2)
        return nullptr;
    return wcscat(lpString1, lpString2);
}

namespace {

// A null string sorts before any other and equals another null. Results are reduced to -1, 0 or 1,
// whatever size the comparison returns.
template <class Compare> int order(LPCWSTR a, LPCWSTR b, Compare compare) {
    if (!a || !b)
        return a ? 1 : b ? -1 : 0;
    int r = compare(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

} // namespace

// Like the word sort for plain text: letters compare without case first, and on a tie lower
// case sorts before upper case.
int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return order(lpString1, lpString2, [](LPCWSTR a, LPCWSTR b) {
        int r = _wcsicmp(a, b);
        // The sign is flipped because 'a' (0x61) is above 'A' (0x41) by code, yet has to sort
        // first.
        return r != 0 ? r : -wcscmp(a, b);
    });
}

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return order(lpString1, lpString2, [](LPCWSTR a, LPCWSTR b) { return _wcsicmp(a, b); });
}

namespace {

// The argument is either a string, changed in place, or a single character passed in the pointer's
// low 16 bits. 0x61 goes in and 0x41 comes back from CharUpperW; a null pointer takes the same
// branch, so it is not dereferenced.
template <class Map> LPWSTR map_case(LPWSTR s, Map map) {
    auto bits = reinterpret_cast<uintptr_t>(s);
    if (bits >> 16 == 0)
        return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(map(static_cast<WCHAR>(bits))));
    for (LPWSTR p = s; *p; ++p)
        *p = map(*p);
    return s;
}

} // namespace

LPWSTR WINAPI CharUpperW(LPWSTR lpsz) {
    return map_case(lpsz, [](WCHAR c) { return towupper(c); });
}
LPWSTR WINAPI CharLowerW(LPWSTR lpsz) {
    return map_case(lpsz, [](WCHAR c) { return towlower(c); });
}

int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args) {
    // The call carries no buffer size, so the caller must provide room for 1024 characters,
    // terminator included.
    constexpr size_t kLimit = 1024;
    if (!buffer || !format)
        return fail(ERROR_INVALID_PARAMETER);
    size_t length = velm::win32::vformat_to(buffer, kLimit, format, args);
    // A longer result is clamped to 1023, which keeps the terminator inside the limit.
    if (length > kLimit - 1)
        length = kLimit - 1;
    buffer[length] = 0;
    return static_cast<int>(length);
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(buffer, format, args);
    va_end(args);
    return n;
}
