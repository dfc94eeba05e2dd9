// Counted strings: UNICODE_STRING and ANSI_STRING helpers of the run-time library.
#include "ntddk.h"

#include "velm/win32/text.h"
#include "velm_crt.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Implements counted-string helpers: initialising, copying, appending, comparing, converting
// between UTF-16 and narrow text, and parsing or printing integers and GUIDs. Length and
// MaximumLength are byte counts held in 16 bits, so the size limits leave room for a terminator
// within that range. A terminator is added when it fits but is not required, so readers must go by
// Length. Conversions can allocate their result from pool, and the matching free calls release it
// under the same tag.
size_t chars(PCUNICODE_STRING s) {
    return s && s->Buffer ? s->Length / sizeof(WCHAR) : 0;
}

// Folds one UTF-16 unit at a time, so surrogate pairs are not folded as whole characters.
WCHAR fold(WCHAR c, BOOLEAN insensitive) {
    return insensitive ? RtlUpcaseUnicodeChar(c) : c;
}

// The allocating conversions and the free calls must use the same tag, so change it only here.
constexpr ULONG kTagString = 0x67727453; // "Strg"

} // namespace

void NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString) {
    size_t n = velm::win32::wlen(SourceString);
    // Leaves space for the terminator: at most 32766 characters make Length 65532 and
    // MaximumLength 65534, which still fit in a USHORT. Longer text is silently cut.
    n = std::min<size_t>(n, UNICODE_STRING_MAX_CHARS - 1);
    // The string is not copied. The descriptor points at the caller's text, which must outlive it
    // and must not be passed to RtlFreeUnicodeString.
    DestinationString->Buffer = const_cast<PWSTR>(SourceString);
    DestinationString->Length = (USHORT)(n * sizeof(WCHAR));
    // MaximumLength includes the terminator: "abc" gives Length 6 and MaximumLength 8.
    DestinationString->MaximumLength = SourceString ? (USHORT)((n + 1) * sizeof(WCHAR)) : 0;
}

void NTAPI RtlInitAnsiString(PANSI_STRING DestinationString, PCSTR SourceString) {
    // The cap of 65534 bytes lets MaximumLength, one larger, reach exactly 65535.
    size_t n = SourceString ? std::min<size_t>(strlen(SourceString), 65534) : 0;
    DestinationString->Buffer = const_cast<PCHAR>(SourceString);
    DestinationString->Length = (USHORT)n;
    DestinationString->MaximumLength = SourceString ? (USHORT)(n + 1) : 0;
}

void NTAPI RtlInitString(PSTRING DestinationString, PCSTR SourceString) {
    RtlInitAnsiString(DestinationString, SourceString);
}

void NTAPI RtlCopyUnicodeString(PUNICODE_STRING DestinationString, PCUNICODE_STRING SourceString) {
    if (!SourceString) {
        DestinationString->Length = 0;
        return;
    }
    // Text that does not fit is cut without an error. With 10 source bytes and room for 8, 8 are
    // copied and, as no space is left, no terminator is written.
    USHORT n = std::min(SourceString->Length, DestinationString->MaximumLength);
    memmove(DestinationString->Buffer, SourceString->Buffer, n);
    DestinationString->Length = n;
    if (n + sizeof(WCHAR) <= DestinationString->MaximumLength)
        DestinationString->Buffer[n / sizeof(WCHAR)] = 0;
}

NTSTATUS NTAPI RtlAppendUnicodeStringToString(PUNICODE_STRING Destination,
                                              PCUNICODE_STRING Source) {
    if (!Source || Source->Length == 0)
        return STATUS_SUCCESS;
    // Appending is all or nothing: 6 bytes plus 4 do not fit in 8, so the destination stays
    // unchanged. The terminator is not counted, so an exact fit succeeds without one.
    if ((size_t)Destination->Length + Source->Length > Destination->MaximumLength)
        return STATUS_BUFFER_TOO_SMALL;
    // The old Length is the write offset, so it must not be updated until the bytes are in place.
    memmove((char*)Destination->Buffer + Destination->Length, Source->Buffer, Source->Length);
    Destination->Length = (USHORT)(Destination->Length + Source->Length);
    if (Destination->Length + sizeof(WCHAR) <= Destination->MaximumLength)
        Destination->Buffer[Destination->Length / sizeof(WCHAR)] = 0;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI RtlAppendUnicodeToString(PUNICODE_STRING Destination, PCWSTR Source) {
    UNICODE_STRING s;
    RtlInitUnicodeString(&s, Source);
    return RtlAppendUnicodeStringToString(Destination, &s);
}

WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR SourceCharacter) {
    return towupper(SourceCharacter);
}

LONG NTAPI RtlCompareUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2,
                                   BOOLEAN CaseInSensitive) {
    size_t n1 = chars(String1), n2 = chars(String2);
    for (size_t i = 0; i < std::min(n1, n2); i++) {
        // Case-insensitive order compares upper-case forms, so '_' (0x5F) sorts after 'a', which
        // is folded to 'A' (0x41).
        WCHAR a = fold(String1->Buffer[i], CaseInSensitive);
        WCHAR b = fold(String2->Buffer[i], CaseInSensitive);
        if (a != b)
            return (LONG)a - (LONG)b;
    }
    // When one string begins with the other, the shorter sorts first: "ab" against "abcd" gives
    // -2, the difference in characters.
    return (LONG)n1 - (LONG)n2;
}

BOOLEAN NTAPI RtlEqualUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2,
                                    BOOLEAN CaseInSensitive) {
    // Different lengths settle the answer without looking at the text.
    return chars(String1) == chars(String2) &&
           RtlCompareUnicodeString(String1, String2, CaseInSensitive) == 0;
}

BOOLEAN NTAPI RtlPrefixUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2,
                                     BOOLEAN CaseInSensitive) {
    // The first string is the prefix being looked for. An empty one matches everything, because
    // the loop then has nothing to compare.
    size_t n1 = chars(String1);
    if (n1 > chars(String2))
        return FALSE;
    for (size_t i = 0; i < n1; i++)
        if (fold(String1->Buffer[i], CaseInSensitive) != fold(String2->Buffer[i], CaseInSensitive))
            return FALSE;
    return TRUE;
}

NTSTATUS NTAPI RtlUnicodeStringToAnsiString(PANSI_STRING DestinationString,
                                            PCUNICODE_STRING SourceString,
                                            BOOLEAN AllocateDestinationString) {
    // The narrow form is UTF-8 rather than a code page, so one character can take several bytes
    // and the result can have more bytes than the source has characters.
    std::string text =
        velm::win32::to_utf8(std::u16string_view(SourceString->Buffer, chars(SourceString)));
    if (text.size() > 65534)
        return STATUS_INVALID_PARAMETER;
    // An allocated buffer has room for the terminator and belongs to the caller, who releases it
    // with RtlFreeAnsiString.
    if (AllocateDestinationString) {
        DestinationString->Buffer =
            (PCHAR)ExAllocatePoolWithTag(PagedPool, text.size() + 1, kTagString);
        if (!DestinationString->Buffer)
            return STATUS_NO_MEMORY;
        DestinationString->MaximumLength = (USHORT)(text.size() + 1);
    } else if (text.size() > DestinationString->MaximumLength) {
        // Nothing is written when the caller's buffer is too short. Text that fills it exactly is
        // accepted, without a terminator.
        return STATUS_BUFFER_OVERFLOW;
    }
    memcpy(DestinationString->Buffer, text.data(), text.size());
    DestinationString->Length = (USHORT)text.size();
    if (text.size() < DestinationString->MaximumLength)
        DestinationString->Buffer[text.size()] = 0;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI RtlAnsiStringToUnicodeString(PUNICODE_STRING DestinationString,
                                            PCANSI_STRING SourceString,
                                            BOOLEAN AllocateDestinationString) {
    std::u16string text = velm::win32::to_utf16(
        std::string_view(SourceString->Buffer ? SourceString->Buffer : "", SourceString->Length));
    size_t bytes = text.size() * sizeof(WCHAR);
    // The limit is 65532 bytes, so that adding the terminator gives 65534, which MaximumLength can
    // still hold.
    if (bytes > UNICODE_STRING_MAX_BYTES - sizeof(WCHAR))
        return STATUS_INVALID_PARAMETER;
    if (AllocateDestinationString) {
        DestinationString->Buffer =
            (PWCH)ExAllocatePoolWithTag(PagedPool, bytes + sizeof(WCHAR), kTagString);
        if (!DestinationString->Buffer)
            return STATUS_NO_MEMORY;
        DestinationString->MaximumLength = (USHORT)(bytes + sizeof(WCHAR));
    } else if (bytes > DestinationString->MaximumLength) {
        return STATUS_BUFFER_OVERFLOW;
    }
    memcpy(DestinationString->Buffer, text.data(), bytes);
    DestinationString->Length = (USHORT)bytes;
    if (bytes + sizeof(WCHAR) <= DestinationString->MaximumLength)
        DestinationString->Buffer[text.size()] = 0;
    return STATUS_SUCCESS;
}

void NTAPI RtlFreeUnicodeString(PUNICODE_STRING UnicodeString) {
    // The buffer must come from an allocating call such as RtlAnsiStringToUnicodeString with TRUE.
    // Clearing the descriptor afterwards makes a second free of it harmless.
    if (UnicodeString->Buffer)
        ExFreePoolWithTag(UnicodeString->Buffer, kTagString);
    *UnicodeString = {};
}

void NTAPI RtlFreeAnsiString(PANSI_STRING AnsiString) {
    if (AnsiString->Buffer)
        ExFreePoolWithTag(AnsiString->Buffer, kTagString);
    *AnsiString = {};
}

NTSTATUS NTAPI RtlIntegerToUnicodeString(ULONG Value, ULONG Base, PUNICODE_STRING String) {
    if (Base == 0)
        Base = 10;
    if (Base != 2 && Base != 8 && Base != 10 && Base != 16)
        return STATUS_INVALID_PARAMETER;
    std::u16string digits;
    // The loop body runs at least once, so 0 prints as "0". Digits come out lowest first and are
    // inserted at the front: 255 in base 16 gives F, then F again, making "FF".
    do {
        ULONG d = Value % Base;
        digits.insert(digits.begin(), (WCHAR)(d < 10 ? '0' + d : 'A' + d - 10));
        Value /= Base;
    } while (Value);
    size_t bytes = digits.size() * sizeof(WCHAR);
    if (bytes > String->MaximumLength)
        return STATUS_BUFFER_OVERFLOW;
    memcpy(String->Buffer, digits.data(), bytes);
    String->Length = (USHORT)bytes;
    if (bytes + sizeof(WCHAR) <= String->MaximumLength)
        String->Buffer[digits.size()] = 0;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI RtlUnicodeStringToInteger(PCUNICODE_STRING String, ULONG Base, PULONG Value) {
    std::u16string text(String->Buffer ? String->Buffer : u"", chars(String));
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (Base == 0) {
        Base = 10;
        // A prefix is recognised only when Base is 0, and only in lower case. "0x1F" selects base
        // 16, skips two characters and yields 31; "0X1F" stays decimal and stops at the X with 0.
        if (i + 1 < text.size() && text[i] == '0') {
            WCHAR k = text[i + 1];
            Base = k == 'x' ? 16 : k == 'o' ? 8 : k == 'b' ? 2 : 10;
            if (Base != 10)
                i += 2;
        }
    }
    ULONG v = 0;
    for (; i < text.size(); i++) {
        WCHAR c = towupper(text[i]);
        // The value 99 stands for "not a digit": it exceeds the supported bases, so the test below
        // ends the parse there.
        ULONG d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 99;
        if (d >= Base)
            break;
        // Unsigned arithmetic wraps modulo 2^32, so a number that is too large is not reported.
        v = v * Base + d;
    }
    *Value = negative ? (ULONG)(-(LONG)v) : v;
    // Parsing does not fail: text without digits gives 0, and "12abc" in base 10 gives 12.
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI RtlStringFromGUID(REFGUID Guid, PUNICODE_STRING GuidString) {
    // The text form has 38 characters, so 40 bytes hold it together with its terminator.
    char text[40];
    snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Guid.Data1,
             Guid.Data2, Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3],
             Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]);
    ANSI_STRING a;
    RtlInitAnsiString(&a, text);
    // The TRUE argument allocates the result, so the caller must release it with
    // RtlFreeUnicodeString.
    return RtlAnsiStringToUnicodeString(GuidString, &a, TRUE);
}

NTSTATUS NTAPI RtlGUIDFromString(PCUNICODE_STRING GuidString, GUID* Guid) {
    std::string text =
        velm::win32::to_utf8(std::u16string_view(GuidString->Buffer, chars(GuidString)));
    unsigned d[11];
    // Requires the full 38 characters and all 11 fields. The output GUID is filled only after both
    // tests pass, so a rejected string leaves it untouched.
    if (text.size() != 38 ||
        sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d[0], &d[1], &d[2], &d[3],
               &d[4], &d[5], &d[6], &d[7], &d[8], &d[9], &d[10]) != 11)
        return STATUS_INVALID_PARAMETER;
    Guid->Data1 = d[0];
    Guid->Data2 = (uint16_t)d[1];
    Guid->Data3 = (uint16_t)d[2];
    for (int i = 0; i < 8; i++)
        Guid->Data4[i] = (uint8_t)d[3 + i];
    return STATUS_SUCCESS;
}

// Returns how many leading bytes agree, not an ordering: equal blocks give Length, and a
// difference in the third byte gives 2.
SIZE_T NTAPI RtlCompareMemory(const VOID* Source1, const VOID* Source2, SIZE_T Length) {
    auto* a = static_cast<const unsigned char*>(Source1);
    auto* b = static_cast<const unsigned char*>(Source2);
    SIZE_T i = 0;
    while (i < Length && a[i] == b[i])
        i++;
    return i;
}
