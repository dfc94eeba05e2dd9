// The C runtime's sprintf family in its MSVC forms, narrow and wide, on the one formatter.
#include "velm_crt.h"
#include "velm/win32/format.h"

#include <climits>

using velm::win32::vformat_to;

namespace {

// Lengths beyond the range of int are reported as INT_MAX instead of turning negative.
int as_int(size_t n) {
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// A NULL buffer is accepted only with count 0. On refusal errno is set here, so callers only have
// to return -1.
bool bad_arguments(const void* buffer, size_t count, const void* format) {
    if (format && (buffer || count == 0))
        return false;
    errno = EINVAL;
    return true;
}

// _vsnprintf: -1 and no terminator when cut; no terminator when the text fills the buffer.
template <class C> int print_legacy(C* buffer, size_t count, const C* format, va_list args) {
    if (bad_arguments(buffer, count, format))
        return -1;
    size_t length = vformat_to(buffer, count, format, args);
    // With count 5, "hi" is terminated and returns 2, "hello" fills the buffer without a
    // terminator and returns 5, and "hello!" returns -1.
    if (length < count)
        buffer[length] = 0;
    // A NULL buffer of size 0 asks for the length.
    return length <= count || !buffer ? as_int(length) : -1;
}

// vswprintf: a cut text is still terminated.
template <class C> int print_conforming(C* buffer, size_t count, const C* format, va_list args) {
    if (bad_arguments(buffer, count, format))
        return -1;
    size_t length = vformat_to(buffer, count, format, args);
    // The terminator must fit too. With count 5, "hello" already fails: the buffer ends up holding
    // "hell" and the result is -1. A count of 0 therefore gives -1 and not the length.
    if (length < count) {
        buffer[length] = 0;
        return as_int(length);
    }
    if (count > 0)
        buffer[count - 1] = 0;
    return -1;
}

// _vsnprintf_s: at most count characters (or what fits, with _TRUNCATE), always terminated; a
// text that overflows the buffer itself is an error (vsprintf_s is the case count == size).
template <class C>
int print_secure(C* buffer, size_t size, size_t count, const C* format, va_list args) {
    // A missing format still empties a usable buffer, so the caller never reads old contents as
    // the result.
    if (!buffer || size == 0 || !format) {
        if (buffer && size > 0)
            buffer[0] = 0;
        errno = EINVAL;
        return -1;
    }
    // Formats up to the buffer size, not count, because the length alone tells the cases below
    // apart. Cutting at count happens afterwards.
    size_t length = vformat_to(buffer, size, format, args);
    if (length < size && (count == _TRUNCATE || length <= count)) {
        buffer[length] = 0;
        return as_int(length);
    }
    // With size 4, "hello" becomes "hel". Truncation was requested, so errno stays as it was. This
    // test must precede the error path, which _TRUNCATE would otherwise reach as a count larger
    // than the size.
    if (count == _TRUNCATE) {
        buffer[size - 1] = 0;
        return -1;
    }
    // The count cuts the text before the buffer does. With size 10 and count 3, "hello" becomes
    // "hel" and returns -1.
    if (count < size) {
        buffer[count] = 0;
        return -1;
    }
    // Reached only when both the count and the text are at least as large as the buffer. Nothing
    // partial is left behind: "hello" into size 4 yields an empty string.
    buffer[0] = 0;
    errno = ERANGE;
    return -1;
}

} // namespace

// Forms the whole body of a variadic function, since it declares locals and returns. The call must
// name its list args, and its result is held so that va_end runs before the return.
#define VELM_VARIADIC(call, last)                                                                  \
    va_list args;                                                                                  \
    va_start(args, last);                                                                          \
    int result = call;                                                                             \
    va_end(args);                                                                                  \
    return result

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
    return print_legacy(buffer, count, format, args);
}
int _snprintf(char* buffer, size_t count, const char* format, ...) {
    VELM_VARIADIC(_vsnprintf(buffer, count, format, args), format);
}
int vsprintf_s(char* buffer, size_t size, const char* format, va_list args) {
    // Passing the size as the count rules out the quiet cut: a text either fits with its
    // terminator or fails with ERANGE.
    return print_secure(buffer, size, size, format, args);
}
int sprintf_s(char* buffer, size_t size, const char* format, ...) {
    VELM_VARIADIC(vsprintf_s(buffer, size, format, args), format);
}
int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format, va_list args) {
    return print_secure(buffer, size, count, format, args);
}
int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...) {
    VELM_VARIADIC(_vsnprintf_s(buffer, size, count, format, args), format);
}

int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args) {
    // Follows the legacy rules, so a text of exactly count characters succeeds unterminated, where
    // vswprintf returns -1 for the same text.
    return print_legacy(buffer, count, format, args);
}
int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
    VELM_VARIADIC(_vsnwprintf(buffer, count, format, args), format);
}
int vswprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args) {
    return print_conforming(buffer, count, format, args);
}
int swprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
    VELM_VARIADIC(vswprintf(buffer, count, format, args), format);
}
int vswprintf_s(WCHAR* buffer, size_t size, const WCHAR* format, va_list args) {
    return print_secure(buffer, size, size, format, args);
}
int swprintf_s(WCHAR* buffer, size_t size, const WCHAR* format, ...) {
    VELM_VARIADIC(vswprintf_s(buffer, size, format, args), format);
}
int _vsnwprintf_s(WCHAR* buffer, size_t size, size_t count, const WCHAR* format, va_list args) {
    return print_secure(buffer, size, count, format, args);
}
int _snwprintf_s(WCHAR* buffer, size_t size, size_t count, const WCHAR* format, ...) {
    VELM_VARIADIC(_vsnwprintf_s(buffer, size, count, format, args), format);
}

#undef VELM_VARIADIC
