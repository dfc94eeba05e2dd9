/* Bounded string functions of the kernel: STATUS_BUFFER_OVERFLOW when cut (the destination is
 * then filled and terminated), STATUS_INVALID_PARAMETER for bad sizes. Formats follow the
 * Windows printf dialect (%S, %ws, %wZ, %I64x, ...). */
#pragma once

#include "wdm.h"

#define NTSTRSAFE_MAX_CCH 2147483647
/* With two-byte characters this is 32767, the most that the 16-bit byte lengths of a
   UNICODE_STRING can describe. */
#define NTSTRSAFE_UNICODE_STRING_MAX_CCH (0xffff / sizeof(WCHAR))

VELM_EXTERN_C_BEGIN

VELM_API NTSTATUS RtlStringCbVPrintfA(PSTR pszDest, size_t cbDest, PCSTR pszFormat,
                                      va_list argList);
/* The V forms consume argList, so a caller that formats twice needs va_copy, and va_end remains
   the caller's job. */
VELM_API NTSTATUS RtlStringCbVPrintfW(PWSTR pszDest, size_t cbDest, PCWSTR pszFormat,
                                      va_list argList);
/* Cb functions measure the destination in bytes and Cch functions in characters, terminator
   included. A 16-character wide buffer is 32 for the Cb form and 16 for the Cch form; passing 32
   to the latter would claim twice the real room. */
VELM_API NTSTATUS RtlStringCbPrintfA(PSTR pszDest, size_t cbDest, PCSTR pszFormat, ...);
VELM_API NTSTATUS RtlStringCbPrintfW(PWSTR pszDest, size_t cbDest, PCWSTR pszFormat, ...);
VELM_API NTSTATUS RtlStringCchVPrintfA(PSTR pszDest, size_t cchDest, PCSTR pszFormat,
                                       va_list argList);
VELM_API NTSTATUS RtlStringCchVPrintfW(PWSTR pszDest, size_t cchDest, PCWSTR pszFormat,
                                       va_list argList);
VELM_API NTSTATUS RtlStringCchPrintfA(PSTR pszDest, size_t cchDest, PCSTR pszFormat, ...);
VELM_API NTSTATUS RtlStringCchPrintfW(PWSTR pszDest, size_t cchDest, PCWSTR pszFormat, ...);

VELM_API NTSTATUS RtlStringCbCopyA(PSTR pszDest, size_t cbDest, PCSTR pszSrc);
VELM_API NTSTATUS RtlStringCbCopyW(PWSTR pszDest, size_t cbDest, PCWSTR pszSrc);
VELM_API NTSTATUS RtlStringCchCopyA(PSTR pszDest, size_t cchDest, PCSTR pszSrc);
VELM_API NTSTATUS RtlStringCchCopyW(PWSTR pszDest, size_t cchDest, PCWSTR pszSrc);
/* cbToCopy limits what is taken from the source, while cbDest still bounds what is written. */
VELM_API NTSTATUS RtlStringCbCopyNW(PWSTR pszDest, size_t cbDest, PCWSTR pszSrc, size_t cbToCopy);
/* cbDest is the size of the whole buffer, not of the space left, and the destination must already
   hold a terminated string. */
VELM_API NTSTATUS RtlStringCbCatA(PSTR pszDest, size_t cbDest, PCSTR pszSrc);
VELM_API NTSTATUS RtlStringCbCatW(PWSTR pszDest, size_t cbDest, PCWSTR pszSrc);
VELM_API NTSTATUS RtlStringCchCatW(PWSTR pszDest, size_t cchDest, PCWSTR pszSrc);
/* The maximum bounds the scan, so a missing terminator gives a failure status instead of a read
   past the buffer. The returned length leaves the terminator out. */
VELM_API NTSTATUS RtlStringCbLengthA(PCSTR psz, size_t cbMax, size_t* pcbLength);
VELM_API NTSTATUS RtlStringCbLengthW(PCWSTR psz, size_t cbMax, size_t* pcbLength);
VELM_API NTSTATUS RtlStringCchLengthA(PCSTR psz, size_t cchMax, size_t* pcchLength);
VELM_API NTSTATUS RtlStringCchLengthW(PCWSTR psz, size_t cchMax, size_t* pcchLength);

/* Points the string at pszSrc without copying it, so the source text must outlive
   DestinationString. */
VELM_API NTSTATUS RtlUnicodeStringInit(PUNICODE_STRING DestinationString, PCWSTR pszSrc);
/* Capacity comes from MaximumLength and the result is recorded in Length, so Buffer and
   MaximumLength must be set beforehand. Readers should rely on Length, not on a terminator. */
VELM_API NTSTATUS RtlUnicodeStringPrintf(PUNICODE_STRING DestinationString, PCWSTR pszFormat, ...);
VELM_API NTSTATUS RtlUnicodeStringVPrintf(PUNICODE_STRING DestinationString, PCWSTR pszFormat,
                                          va_list argList);
VELM_API NTSTATUS RtlUnicodeStringCopy(PUNICODE_STRING DestinationString,
                                       PCUNICODE_STRING SourceString);
VELM_API NTSTATUS RtlUnicodeStringCopyString(PUNICODE_STRING DestinationString, PCWSTR pszSrc);
/* Appends at Length: with a MaximumLength of 20 and a Length of 12, four more wide characters fit. */
VELM_API NTSTATUS RtlUnicodeStringCat(PUNICODE_STRING DestinationString,
                                      PCUNICODE_STRING SourceString);
VELM_API NTSTATUS RtlUnicodeStringCatString(PUNICODE_STRING DestinationString, PCWSTR pszSrc);

VELM_EXTERN_C_END
