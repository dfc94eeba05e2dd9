// The bounded string functions of ntstrsafe.h.
#include "ntstrsafe.h"

#include "format.h"

#include <string>

namespace {

template <class C> size_t length_of(const C* s) {
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

// Copies what fits of `text` into a terminated buffer of `cch` characters.
template <class C> NTSTATUS copy_terminated(C* dest, size_t cch, const C* text, size_t n) {
    // Bad arguments are refused before anything is written, so the destination stays as it was.
    if (!dest || cch == 0 || cch > NTSTRSAFE_MAX_CCH)
        return STATUS_INVALID_PARAMETER;
    // One slot is kept for the terminator. With cch 4, a text of 3 is copied whole, while a text
    // of 4 is cut to 3 and reported as STATUS_BUFFER_OVERFLOW.
    size_t m = n < cch ? n : cch - 1;
    for (size_t i = 0; i < m; i++)
        dest[i] = text[i];
    dest[m] = 0;
    // Overflow still leaves a terminated prefix in the buffer, so callers can use the truncated
    // text.
    return m == n ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
}

// Finds the end of the existing text, then lets copy_terminated treat the rest of the buffer as
// its destination. With cch 8 and "abc" present, 5 slots remain, which hold 4 more characters and
// the terminator.
template <class C> NTSTATUS cat_terminated(C* dest, size_t cch, const C* src) {
    if (!dest || cch == 0 || cch > NTSTRSAFE_MAX_CCH)
        return STATUS_INVALID_PARAMETER;
    size_t used = 0;
    while (used < cch && dest[used])
        used++;
    // No terminator within cch means there is no end to append to, so the call fails without
    // writing.
    if (used == cch)
        return STATUS_INVALID_PARAMETER;
    // The cast lets one literal serve both character types. It is passed with length 0, so its
    // characters are not read.
    return copy_terminated(dest + used, cch - used, src ? src : (const C*)u"",
                           src ? length_of(src) : 0);
}

// Succeeds only if the terminator lies within the first max characters: "abc" with max 4 gives 3,
// but with max 3 it fails. Each failure stores 0 in out when out is given.
template <class C> NTSTATUS length_bounded(const C* s, size_t max, size_t* out) {
    if (!s || max == 0 || max > NTSTRSAFE_MAX_CCH) {
        if (out)
            *out = 0;
        return STATUS_INVALID_PARAMETER;
    }
    size_t n = 0;
    while (n < max && s[n])
        n++;
    if (out)
        *out = n < max ? n : 0;
    return n < max ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

// Stores text in a counted string, cutting it to whole characters that fit in MaximumLength. No
// terminator is written. A MaximumLength of 7 bytes holds 3 characters, so Length becomes 6.
NTSTATUS set_counted(PUNICODE_STRING dest, const std::u16string& text) {
    if (!dest)
        return STATUS_INVALID_PARAMETER;
    // A null Buffer counts as no room: Length becomes 0, and any text that is not empty reports
    // overflow.
    size_t max = dest->Buffer ? dest->MaximumLength / sizeof(WCHAR) : 0;
    size_t n = text.size() < max ? text.size() : max;
    for (size_t i = 0; i < n; i++)
        dest->Buffer[i] = text[i];
    // The cast cannot lose bits, because n is bounded by MaximumLength, itself a USHORT byte
    // count.
    dest->Length = (USHORT)(n * sizeof(WCHAR));
    return n == text.size() ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
}

// Returns a copy, sized by Length and not by a terminator. A null string or null Buffer reads as
// empty.
std::u16string view_of(PCUNICODE_STRING s) {
    return s && s->Buffer ? std::u16string(s->Buffer, s->Length / sizeof(WCHAR)) : std::u16string();
}

} // namespace

using velm::kernel::format_narrow;
using velm::kernel::format_wide;

NTSTATUS RtlStringCchVPrintfA(PSTR pszDest, size_t cchDest, PCSTR pszFormat, va_list argList) {
    // The text is formatted in full into its own string before the destination is checked or
    // written, so truncation happens only in the copy.
    std::string text = format_narrow(pszFormat, argList);
    return copy_terminated(pszDest, cchDest, text.c_str(), text.size());
}

NTSTATUS RtlStringCchVPrintfW(PWSTR pszDest, size_t cchDest, PCWSTR pszFormat, va_list argList) {
    std::u16string text = format_wide(pszFormat, argList);
    return copy_terminated(pszDest, cchDest, text.c_str(), text.size());
}

NTSTATUS RtlStringCbVPrintfA(PSTR pszDest, size_t cbDest, PCSTR pszFormat, va_list argList) {
    // A char is one byte, so the byte count serves directly as the character count.
    return RtlStringCchVPrintfA(pszDest, cbDest, pszFormat, argList);
}

NTSTATUS RtlStringCbVPrintfW(PWSTR pszDest, size_t cbDest, PCWSTR pszFormat, va_list argList) {
    // An odd byte is dropped by the division. A cbDest of 1 becomes 0 characters, which
    // copy_terminated rejects.
    return RtlStringCchVPrintfW(pszDest, cbDest / sizeof(WCHAR), pszFormat, argList);
}

// Body shared by the variadic functions. It needs a last named parameter called pszFormat, and
// call must refer to args. The status is held in a local so that va_end runs before the return.
#define VELM_FORWARD_VARARGS(call)                                                                 \
    va_list args;                                                                                  \
    va_start(args, pszFormat);                                                                     \
    NTSTATUS status = call;                                                                        \
    va_end(args);                                                                                  \
    return status

NTSTATUS RtlStringCbPrintfA(PSTR pszDest, size_t cbDest, PCSTR pszFormat, ...) {
    VELM_FORWARD_VARARGS(RtlStringCbVPrintfA(pszDest, cbDest, pszFormat, args));
}
NTSTATUS RtlStringCbPrintfW(PWSTR pszDest, size_t cbDest, PCWSTR pszFormat, ...) {
    VELM_FORWARD_VARARGS(RtlStringCbVPrintfW(pszDest, cbDest, pszFormat, args));
}
NTSTATUS RtlStringCchPrintfA(PSTR pszDest, size_t cchDest, PCSTR pszFormat, ...) {
    VELM_FORWARD_VARARGS(RtlStringCchVPrintfA(pszDest, cchDest, pszFormat, args));
}
NTSTATUS RtlStringCchPrintfW(PWSTR pszDest, size_t cchDest, PCWSTR pszFormat, ...) {
    VELM_FORWARD_VARARGS(RtlStringCchVPrintfW(pszDest, cchDest, pszFormat, args));
}

NTSTATUS RtlStringCchCopyA(PSTR pszDest, size_t cchDest, PCSTR pszSrc) {
    // A null source is copied as an empty string, leaving just the terminator in the destination.
    return copy_terminated(pszDest, cchDest, pszSrc ? pszSrc : "", pszSrc ? strlen(pszSrc) : 0);
}
NTSTATUS RtlStringCchCopyW(PWSTR pszDest, size_t cchDest, PCWSTR pszSrc) {
    return copy_terminated(pszDest, cchDest, pszSrc ? pszSrc : u"", pszSrc ? length_of(pszSrc) : 0);
}
NTSTATUS RtlStringCbCopyA(PSTR pszDest, size_t cbDest, PCSTR pszSrc) {
    return RtlStringCchCopyA(pszDest, cbDest, pszSrc);
}
NTSTATUS RtlStringCbCopyW(PWSTR pszDest, size_t cbDest, PCWSTR pszSrc) {
    return RtlStringCchCopyW(pszDest, cbDest / sizeof(WCHAR), pszSrc);
}
// Copies at most cbToCopy bytes, stopping early at a terminator. The source need not be terminated
// if it has that many bytes: cbToCopy 5 reads at most 2 characters.
NTSTATUS RtlStringCbCopyNW(PWSTR pszDest, size_t cbDest, PCWSTR pszSrc, size_t cbToCopy) {
    size_t n = 0;
    size_t max = cbToCopy / sizeof(WCHAR);
    while (pszSrc && n < max && pszSrc[n])
        n++;
    return copy_terminated(pszDest, cbDest / sizeof(WCHAR), pszSrc ? pszSrc : u"", n);
}
NTSTATUS RtlStringCbCatA(PSTR pszDest, size_t cbDest, PCSTR pszSrc) {
    if (!pszDest || cbDest == 0)
        return STATUS_INVALID_PARAMETER;
    // The search stops at cbDest, so an unterminated destination is detected and rejected without
    // reading past its end.
    size_t used = strnlen(pszDest, cbDest);
    if (used == cbDest)
        return STATUS_INVALID_PARAMETER;
    return copy_terminated(pszDest + used, cbDest - used, pszSrc ? pszSrc : "",
                           pszSrc ? strlen(pszSrc) : 0);
}
NTSTATUS RtlStringCchCatW(PWSTR pszDest, size_t cchDest, PCWSTR pszSrc) {
    return cat_terminated(pszDest, cchDest, pszSrc);
}
NTSTATUS RtlStringCbCatW(PWSTR pszDest, size_t cbDest, PCWSTR pszSrc) {
    return cat_terminated(pszDest, cbDest / sizeof(WCHAR), pszSrc);
}
NTSTATUS RtlStringCbLengthA(PCSTR psz, size_t cbMax, size_t* pcbLength) {
    return length_bounded(psz, cbMax, pcbLength);
}
NTSTATUS RtlStringCchLengthA(PCSTR psz, size_t cchMax, size_t* pcchLength) {
    return length_bounded(psz, cchMax, pcchLength);
}
NTSTATUS RtlStringCchLengthW(PCWSTR psz, size_t cchMax, size_t* pcchLength) {
    return length_bounded(psz, cchMax, pcchLength);
}
// Measures in characters and reports bytes, terminator excluded: u"abc" with cbMax 8 gives 6. On
// failure n is 0, so the caller gets 0.
NTSTATUS RtlStringCbLengthW(PCWSTR psz, size_t cbMax, size_t* pcbLength) {
    size_t n = 0;
    NTSTATUS status = length_bounded(psz, cbMax / sizeof(WCHAR), &n);
    if (pcbLength)
        *pcbLength = n * sizeof(WCHAR);
    return status;
}

NTSTATUS RtlUnicodeStringInit(PUNICODE_STRING DestinationString, PCWSTR pszSrc) {
    size_t n = pszSrc ? length_of(pszSrc) : 0;
    // The length is checked first because a UNICODE_STRING keeps its byte counts in 16 bits. On
    // failure DestinationString is left unchanged.
    if (n > NTSTRSAFE_UNICODE_STRING_MAX_CCH)
        return STATUS_INVALID_PARAMETER;
    // This points the string at pszSrc without copying, so the source must outlive
    // DestinationString.
    RtlInitUnicodeString(DestinationString, pszSrc);
    return STATUS_SUCCESS;
}

NTSTATUS RtlUnicodeStringVPrintf(PUNICODE_STRING DestinationString, PCWSTR pszFormat,
                                 va_list argList) {
    return set_counted(DestinationString, format_wide(pszFormat, argList));
}

NTSTATUS RtlUnicodeStringPrintf(PUNICODE_STRING DestinationString, PCWSTR pszFormat, ...) {
    VELM_FORWARD_VARARGS(RtlUnicodeStringVPrintf(DestinationString, pszFormat, args));
}

NTSTATUS RtlUnicodeStringCopy(PUNICODE_STRING DestinationString, PCUNICODE_STRING SourceString) {
    return set_counted(DestinationString, view_of(SourceString));
}

NTSTATUS RtlUnicodeStringCopyString(PUNICODE_STRING DestinationString, PCWSTR pszSrc) {
    return set_counted(DestinationString, pszSrc ? std::u16string(pszSrc) : std::u16string());
}

NTSTATUS RtlUnicodeStringCat(PUNICODE_STRING DestinationString, PCUNICODE_STRING SourceString) {
    // The joined text is a temporary built before the destination is written, so both arguments
    // may name the same string. If it does not fit, the existing text stays and as much of the
    // addition as fits follows it.
    return set_counted(DestinationString, view_of(DestinationString) + view_of(SourceString));
}

NTSTATUS RtlUnicodeStringCatString(PUNICODE_STRING DestinationString, PCWSTR pszSrc) {
    return set_counted(DestinationString,
                       view_of(DestinationString) + (pszSrc ? std::u16string(pszSrc) : u""));
}
