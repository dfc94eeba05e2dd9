// GUIDs as text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <objbase.h>

#include <cstring>
#include <initializer_list>

namespace {

// Converts between a GUID's fields and its braced text by way of a 16-byte array whose order
// matches the order of the printed digits. Parsing and printing share the same table of digit
// positions, so they stay inverse to each other. The exported functions differ mainly in who owns
// the buffer and which error a malformed string gives.
constexpr int kGuidChars = CHARS_IN_GUID - 1;
// Where each byte's two digits stand, in the order of the GUID's fields.
constexpr int kDigitAt[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};

// Digits are accepted in either case; -1 marks a character that is not one.
int hex_value(OLECHAR c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The integer fields are written high byte first, whatever the machine's byte order: Data1
// 0x00112233 becomes 00 11 22 33. Data4 is already a byte array and is copied as it stands.
void guid_bytes(const GUID& g, BYTE out[16]) {
    for (int i = 0; i < 4; ++i)
        out[i] = BYTE(g.Data1 >> (24 - 8 * i));
    out[4] = BYTE(g.Data2 >> 8);
    out[5] = BYTE(g.Data2);
    out[6] = BYTE(g.Data3 >> 8);
    out[7] = BYTE(g.Data3);
    std::memcpy(out + 8, g.Data4, 8);
}

GUID guid_from_bytes(const BYTE b[16]) {
    GUID g{};
    g.Data1 = DWORD(b[0]) << 24 | DWORD(b[1]) << 16 | DWORD(b[2]) << 8 | b[3];
    g.Data2 = WORD(b[4] << 8 | b[5]);
    g.Data3 = WORD(b[6] << 8 | b[7]);
    std::memcpy(g.Data4, b + 8, 8);
    return g;
}

bool parse_guid(LPCOLESTR s, GUID* out) {
    // Looking for an early terminator first makes the fixed indexes below valid, since a short
    // string is rejected before they are read.
    for (int i = 0; i < kGuidChars; ++i)
        if (!s[i])
            return false;
    if (s[kGuidChars] || s[0] != u'{' || s[kGuidChars - 1] != u'}')
        return false;
    for (int dash : {9, 14, 19, 24})
        if (s[dash] != u'-')
            return false;
    BYTE bytes[16];
    for (int i = 0; i < 16; ++i) {
        int hi = hex_value(s[kDigitAt[i]]), lo = hex_value(s[kDigitAt[i] + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // The digits '7' and 'F' give 7 and 15, which join to 0x7F.
        bytes[i] = BYTE(hi << 4 | lo);
    }
    *out = guid_from_bytes(bytes);
    return true;
}

// A null string counts as GUID_NULL and succeeds. Malformed text returns the caller's chosen error
// and leaves the output unchanged.
HRESULT guid_from_string(LPCOLESTR s, GUID* out, HRESULT malformed) {
    if (!out)
        return E_INVALIDARG;
    if (!s) {
        *out = GUID_NULL;
        return S_OK;
    }
    return parse_guid(s, out) ? S_OK : malformed;
}

// On success the caller owns the string and frees it with CoTaskMemFree.
HRESULT allocated_string(REFGUID g, LPOLESTR* out) {
    if (!out)
        return E_INVALIDARG;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc(CHARS_IN_GUID * sizeof(OLECHAR)));
    if (!*out)
        return E_OUTOFMEMORY;
    StringFromGUID2(g, *out, CHARS_IN_GUID);
    return S_OK;
}

} // namespace

int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    if (!lpsz || cchMax < CHARS_IN_GUID)
        return 0;
    static const char digits[] = "0123456789ABCDEF";
    const char16_t pattern[] = u"{00000000-0000-0000-0000-000000000000}";
    // The copy brings the braces, dashes and terminator; the loop then overwrites only the digits.
    std::memcpy(lpsz, pattern, sizeof(pattern));
    BYTE bytes[16];
    guid_bytes(rguid, bytes);
    for (int i = 0; i < 16; ++i) {
        lpsz[kDigitAt[i]] = OLECHAR(digits[bytes[i] >> 4]);
        lpsz[kDigitAt[i] + 1] = OLECHAR(digits[bytes[i] & 15]);
    }
    // The count includes the terminator, and zero means the buffer was missing or too small.
    return CHARS_IN_GUID;
}

HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    return allocated_string(rclsid, lplpsz);
}

HRESULT WINAPI StringFromIID(REFIID riid, LPOLESTR* lplpsz) {
    return allocated_string(riid, lplpsz);
}

HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    return guid_from_string(lpsz, pclsid, CO_E_CLASSSTRING);
}

HRESULT WINAPI IIDFromString(LPCOLESTR lpsz, IID* lpiid) {
    return guid_from_string(lpsz, lpiid, E_INVALIDARG);
}
