/* Code-page conversion and Windows string functions (MultiByteToWideChar, lstrcmpiW, ...).
 * The ANSI and OEM code pages are UTF-8. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"

#include <stdarg.h>

typedef const CHAR* LPCCH;
typedef const CHAR* PCCH;
typedef const WCHAR* LPCWCH;

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001

VELM_EXTERN_C_BEGIN

/* Length -1 means NUL-terminated, and the terminator is converted and counted. An output size of
 * 0 asks for the size needed. A short buffer fails with ERROR_INSUFFICIENT_BUFFER. Invalid
 * sequences become U+FFFD (or the replacement character's UTF-8 form). */
VELM_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr,
                                        int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar);
VELM_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr,
                                        int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                        LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar);

VELM_API int WINAPI lstrlenW(LPCWSTR lpString);
VELM_API LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
/* Copies at most iMaxLength - 1 characters and always terminates. */
VELM_API LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
VELM_API LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
/* -1, 0 or 1; a NULL string sorts before any other. lstrcmpiW ignores case (simple Unicode
 * case mapping); lstrcmpW orders without case first and puts lower case first on a tie. */
VELM_API int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
VELM_API int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);

/* A pointer whose high bits are 0 carries one character in its low word, which is converted and
 * returned the same way; otherwise the string is converted in place and returned. */
VELM_API LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
VELM_API LPWSTR WINAPI CharLowerW(LPWSTR lpsz);

/* Formats into a buffer of at most 1024 characters (the terminator included); returns the number
 * of characters stored, without the terminator. */
VELM_API int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args);
VELM_API int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);

VELM_EXTERN_C_END
