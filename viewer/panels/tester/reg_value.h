// The register tester's number parsing: C integer syntax with the base taken from the text.
#pragma once

#include <afxwin.h>

// Reads an optional sign and a decimal, "0x" hexadecimal or leading-0 octal number after
// leading white space; the digits wrap modulo 2^64 and a '-' negates modulo 2^64. Anything
// after the digits is ignored. False, and value 0, when the text holds no number.
bool ParseRegisterValue(const CString& text, ULONGLONG& value);

// The same, 0 for text without a number.
ULONGLONG RegisterValueOf(const CString& text);
