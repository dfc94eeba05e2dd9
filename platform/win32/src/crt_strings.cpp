// The C runtime's string functions on WCHAR.
#include "velm_crt.h"
#include "velm/win32/text.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

using velm::win32::wlen;

size_t wcslen(const WCHAR* s) {
    return wlen(s);
}

WCHAR* wcscpy(WCHAR* dest, const WCHAR* src) {
    // Copies the terminator along with the text. memmove keeps the result right when the two
    // ranges overlap.
    std::memmove(dest, src, (wlen(src) + 1) * sizeof(WCHAR));
    return dest;
}

// Always writes count characters. "abc" with count 5 gets two zeros, but with count 3 it gets no
// terminator.
WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t count) {
    size_t i = 0;
    for (; i < count && src[i]; ++i)
        dest[i] = src[i];
    for (; i < count; ++i)
        dest[i] = 0;
    return dest;
}

WCHAR* wcscat(WCHAR* dest, const WCHAR* src) {
    wcscpy(dest + wlen(dest), src);
    return dest;
}

namespace {

// Compares 16-bit units after folding. The subtraction is done in int, so it cannot wrap, and a
// terminator common to both ends the loop, which is why wcscmp can pass SIZE_MAX. With lower, "a"
// against "B" gives 97 - 98 = -1.
template <class Fold> int compare(const WCHAR* a, const WCHAR* b, size_t count, Fold fold) {
    for (size_t i = 0; i < count; ++i) {
        int ca = fold(a[i]);
        int cb = fold(b[i]);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

WCHAR same(WCHAR c) {
    return c;
}
WCHAR lower(WCHAR c) {
    return towlower(c);
}

// One template serves the const and non-const overloads. The match is tested before the
// terminator, so searching for 0 returns the end of the string.
template <class C> C* find_last(C* s, WCHAR c) {
    C* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (!*s)
            return found;
    }
}

// A comparison stops at the haystack's terminator, because no needle character within n is zero.
// An empty needle matches at the start, and the last return covers an empty haystack.
const WCHAR* find(const WCHAR* haystack, const WCHAR* needle) {
    size_t n = wlen(needle);
    for (; *haystack; ++haystack)
        if (compare(haystack, needle, n, same) == 0)
            return haystack;
    return n == 0 ? haystack : nullptr;
}

} // namespace

int wcscmp(const WCHAR* a, const WCHAR* b) {
    return compare(a, b, SIZE_MAX, same);
}
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
    return compare(a, b, count, same);
}
int _wcsicmp(const WCHAR* a, const WCHAR* b) {
    return compare(a, b, SIZE_MAX, lower);
}
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) {
    return compare(a, b, count, lower);
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
    for (;; ++s) {
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}
WCHAR* wcschr(WCHAR* s, WCHAR c) {
    // The cast selects the const overload. Without it this function would call itself.
    return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c));
}
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
    return find_last(s, c);
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) {
    return find_last(s, c);
}
const WCHAR* wcsstr(const WCHAR* haystack, const WCHAR* needle) {
    return find(haystack, needle);
}
WCHAR* wcsstr(WCHAR* haystack, const WCHAR* needle) {
    return const_cast<WCHAR*>(find(haystack, needle));
}

// The copy comes from malloc, so the caller releases it with free. NULL input gives NULL.
WCHAR* _wcsdup(const WCHAR* s) {
    if (!s)
        return nullptr;
    size_t bytes = (wlen(s) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, s, bytes);
    return copy;
}

namespace {

// Appends at most count characters of src at dest + at; the checked functions' common core.
errno_t checked_copy(WCHAR* dest, size_t size, size_t at, const WCHAR* src, size_t count) {
    if (!dest || size == 0)
        return EINVAL;
    // An offset at or beyond the size means wcscat_s found no terminator inside the buffer.
    if (!src || at >= size) {
        dest[0] = 0;
        return EINVAL;
    }
    size_t n = 0;
    while (n < count && src[n])
        ++n;
    // Room for the terminator is part of the test. With size 4, offset 1 and "hello", n is cut
    // from 5 to 2, and the terminator goes to index 3.
    bool truncate = count == _TRUNCATE && at + n >= size;
    if (truncate)
        n = size - 1 - at;
    // Clears the whole destination, so a failed wcscat_s also loses the text that was there
    // before.
    if (at + n >= size) {
        dest[0] = 0;
        return ERANGE;
    }
    std::memmove(dest + at, src, n * sizeof(WCHAR));
    dest[at + n] = 0;
    return truncate ? STRUNCATE : 0;
}

// No count limit (and not _TRUNCATE).
constexpr size_t kWhole = SIZE_MAX - 1;

// STRUNCATE is returned to the caller but does not touch errno, since the cut was asked for.
errno_t report(errno_t error) {
    if (error && error != STRUNCATE)
        errno = error;
    return error;
}

} // namespace

errno_t wcscpy_s(WCHAR* dest, size_t size, const WCHAR* src) {
    return report(checked_copy(dest, size, 0, src, kWhole));
}

errno_t wcscat_s(WCHAR* dest, size_t size, const WCHAR* src) {
    if (!dest || size == 0)
        return report(EINVAL);
    size_t at = 0;
    // The scan is bounded by size, so an unterminated destination is detected and not read past.
    while (at < size && dest[at])
        ++at;
    return report(checked_copy(dest, size, at, src, kWhole));
}

errno_t wcsncpy_s(WCHAR* dest, size_t size, const WCHAR* src, size_t count) {
    return report(checked_copy(dest, size, 0, src, count));
}

WCHAR* _wcserror(int error) {
    // Each thread has its own buffer, which its next call overwrites.
    thread_local WCHAR text[128];
    _wcserror_s(text, std::size(text), error);
    return text;
}

errno_t _wcserror_s(WCHAR* buffer, size_t size, int error) {
    char narrow[128];
    // Uses the returned pointer, because the GNU strerror_r may return a static text and leave the
    // buffer unused.
    const char* message = strerror_r(error, narrow, sizeof narrow);
    std::u16string wide = velm::win32::to_utf16(message);
    // A message that had to be cut still counts as success.
    return wcsncpy_s(buffer, size, wide.c_str(), _TRUNCATE) == EINVAL ? EINVAL : 0;
}
