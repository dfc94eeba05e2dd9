/* The MSVC C runtime's wide-character and formatting functions on WCHAR (UTF-16):
 * the MSVC printf dialect, swscanf subset, wcstol family, text-mode wide file I/O.
 *
 * Functions whose names glibc also declares for wchar_t are C++ overloads on WCHAR. Narrow text
 * is UTF-8 (the ANSI code page of this system). Formatting follows MSVC: in wide functions %s is
 * wide and %S narrow, %hs is always narrow, %ls/%ws always wide, %I64d is 64-bit, %ld is 32-bit. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wchar.h>
#ifdef __cplusplus
/* The std:: names must capture only the C library's wchar_t functions, declared before our
 * WCHAR overloads, or taking their address (as <string> does) would become ambiguous. */
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#endif

typedef int errno_t;
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif

/* asctime is MSVC's: "Wed Jan 02 02:03:55 1980\n" (day of month with a leading zero), in a
 * per-thread buffer, NULL (errno EINVAL) for a NULL or out-of-range time. This layer's definition
 * replaces the C library's for the whole process, as the C runtime of a Windows process would. */

#ifdef __cplusplus
/* Narrow formatting. _vsnprintf/_snprintf: at most count characters; -1 and no terminator when
 * the text does not fit; the length and no terminator when it fits exactly; the length needed
 * for a NULL buffer of count 0. */
VELM_API int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
VELM_API int _snprintf(char* buffer, size_t count, const char* format, ...);
/* sprintf_s: a text that does not fit empties the buffer, sets errno ERANGE and returns -1. */
VELM_API int vsprintf_s(char* buffer, size_t size, const char* format, va_list args);
VELM_API int sprintf_s(char* buffer, size_t size, const char* format, ...);
/* _snprintf_s: count characters at most, or as many as fit with count _TRUNCATE; always
 * terminated; -1 when cut. */
VELM_API int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format,
                          va_list args);
VELM_API int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...);

/* Wide formatting, the same rules on WCHAR. swprintf/vswprintf are MSVC's conforming forms:
 * a text that does not fit is cut to count - 1 characters, terminated, and -1 is returned. */
VELM_API int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args);
VELM_API int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
VELM_API int vswprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args);
VELM_API int swprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
VELM_API int vswprintf_s(WCHAR* buffer, size_t size, const WCHAR* format, va_list args);
VELM_API int swprintf_s(WCHAR* buffer, size_t size, const WCHAR* format, ...);
VELM_API int _vsnwprintf_s(WCHAR* buffer, size_t size, size_t count, const WCHAR* format,
                           va_list args);
VELM_API int _snwprintf_s(WCHAR* buffer, size_t size, size_t count, const WCHAR* format, ...);

template <size_t N> int sprintf_s(char (&buffer)[N], const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsprintf_s(buffer, N, format, args);
    va_end(args);
    return n;
}
template <size_t N> int swprintf_s(WCHAR (&buffer)[N], const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vswprintf_s(buffer, N, format, args);
    va_end(args);
    return n;
}
template <size_t N> int _snwprintf_s(WCHAR (&buffer)[N], size_t count, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf_s(buffer, N, count, format, args);
    va_end(args);
    return n;
}

/* Scanning: %d %i %u %o %x %X, %e %f %g (float*; %lf double*), %s %c %[...] (wide, %hs/%hc/%S
 * narrow), widths, %*, size prefixes h hh l ll I32 I64 I. Returns the number of assigned fields,
 * or EOF when the input ends before the first conversion. */
VELM_API int vswscanf(const WCHAR* input, const WCHAR* format, va_list args);
VELM_API int swscanf(const WCHAR* input, const WCHAR* format, ...);

/* String functions on WCHAR. */
VELM_API size_t wcslen(const WCHAR* s);
VELM_API WCHAR* wcscpy(WCHAR* dest, const WCHAR* src);
VELM_API WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t count);
VELM_API WCHAR* wcscat(WCHAR* dest, const WCHAR* src);
VELM_API int wcscmp(const WCHAR* a, const WCHAR* b);
VELM_API int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
VELM_API int _wcsicmp(const WCHAR* a, const WCHAR* b);
VELM_API int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count);
VELM_API WCHAR* wcschr(WCHAR* s, WCHAR c);
VELM_API const WCHAR* wcschr(const WCHAR* s, WCHAR c);
VELM_API WCHAR* wcsrchr(WCHAR* s, WCHAR c);
VELM_API const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
VELM_API WCHAR* wcsstr(WCHAR* haystack, const WCHAR* needle);
VELM_API const WCHAR* wcsstr(const WCHAR* haystack, const WCHAR* needle);
/* malloc'ed copy (free with free); NULL for NULL. */
VELM_API WCHAR* _wcsdup(const WCHAR* s);

/* The checked forms: EINVAL for NULL arguments or size 0, ERANGE (destination emptied) when
 * the text does not fit; wcsncpy_s with count _TRUNCATE cuts and returns STRUNCATE. */
VELM_API errno_t wcscpy_s(WCHAR* dest, size_t size, const WCHAR* src);
VELM_API errno_t wcscat_s(WCHAR* dest, size_t size, const WCHAR* src);
VELM_API errno_t wcsncpy_s(WCHAR* dest, size_t size, const WCHAR* src, size_t count);
template <size_t N> errno_t wcscpy_s(WCHAR (&dest)[N], const WCHAR* src) {
    return wcscpy_s(dest, N, src);
}
template <size_t N> errno_t wcscat_s(WCHAR (&dest)[N], const WCHAR* src) {
    return wcscat_s(dest, N, src);
}
template <size_t N> errno_t wcsncpy_s(WCHAR (&dest)[N], const WCHAR* src, size_t count) {
    return wcsncpy_s(dest, N, src, count);
}

/* Simple (one-to-one) Unicode case mapping. */
VELM_API WCHAR towupper(WCHAR c);
VELM_API WCHAR towlower(WCHAR c);

/* Numbers. LONG/ULONG are 32-bit: out-of-range values give LONG_MAX/LONG_MIN (0x7FFFFFFF,
 * -0x80000000) or ULONG_MAX (0xFFFFFFFF) with errno ERANGE. Base 0 takes 0x (hex) and 0 (octal)
 * prefixes. Numbers are read in the "C" locale whatever the process locale. */
VELM_API LONG wcstol(const WCHAR* s, WCHAR** end, int base);
VELM_API ULONG wcstoul(const WCHAR* s, WCHAR** end, int base);
VELM_API LONGLONG _wcstoi64(const WCHAR* s, WCHAR** end, int base);
VELM_API ULONGLONG _wcstoui64(const WCHAR* s, WCHAR** end, int base);
VELM_API double wcstod(const WCHAR* s, WCHAR** end);
VELM_API int _wtoi(const WCHAR* s);
VELM_API LONG _wtol(const WCHAR* s);

/* The C runtime's message text for an errno value, in a per-thread buffer. */
VELM_API WCHAR* _wcserror(int error);
VELM_API errno_t _wcserror_s(WCHAR* buffer, size_t size, int error);

/* asctime's text as WCHAR, in a per-thread buffer. */
VELM_API WCHAR* _wasctime(const struct tm* time);

/* Files. The name is a Windows path (mapped under VELMORA_HOME for drive letters). Modes r, w,
 * a, with + and t (text, the default) or b. In text mode every "\n" is written as "\r\n" and
 * every CR is dropped on reading, for all stdio calls on the stream. Wide text is stored as
 * UTF-8. The stream is an ordinary FILE: close it with fclose. Errors are errno values (EINVAL
 * for a bad mode, ENOENT, EACCES, ...). */
VELM_API errno_t _wfopen_s(FILE** file, const WCHAR* name, const WCHAR* mode);
VELM_API FILE* _wfopen(const WCHAR* name, const WCHAR* mode);
/* Reads up to count - 1 characters, through the first "\n"; NULL at end of file or on error. */
VELM_API WCHAR* fgetws(WCHAR* buffer, int count, FILE* file);
/* 0 when written, -1 on error. */
VELM_API int fputws(const WCHAR* text, FILE* file);
/* The number of characters formatted, -1 on error. */
VELM_API int vfwprintf(FILE* file, const WCHAR* format, va_list args);
VELM_API int fwprintf(FILE* file, const WCHAR* format, ...);
#endif
