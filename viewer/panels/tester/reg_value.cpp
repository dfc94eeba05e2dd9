/*
 * Turns edit text into a 64-bit value in one forward pass: white space, sign, base prefix, then
 * digits up to the first that does not fit the base.
 */
#include "reg_value.h"

namespace {

bool IsSpace(WCHAR c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The digit's value in base, or -1.
int DigitValue(WCHAR c, unsigned base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d >= 0 && unsigned(d) < base ? d : -1;
}

} // namespace

bool ParseRegisterValue(const CString& text, ULONGLONG& value) {
    value = 0;
    LPCTSTR p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    unsigned base = 10;
    // The prefix counts only before a hex digit: "0x1F" is 31, but "0xg" is read as octal 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        // The 0 stays as a digit, so "0" alone is valid and "010" is 8.
        base = 8;
    }
    if (DigitValue(*p, base) < 0)
        return false;
    for (int d; (d = DigitValue(*p, base)) >= 0; ++p)
        value = value * base + ULONGLONG(d);
    if (negative)
        value = 0 - value;
    return true;
}

ULONGLONG RegisterValueOf(const CString& text) {
    ULONGLONG value;
    ParseRegisterValue(text, value);
    return value;
}
