// The numbers the converter and RGB handlers compute: the panels' values narrowed to the
// converter record's fields, and the white-balance gains of a picture's channel means.
#pragma once

#include <windows.h>

// An RGB offset as the record's signed byte: -127 to 127.
signed char ClampOffset(int nValue);
// A clip limit as the record's byte: 0 to 255.
BYTE ClampLimit(UINT nValue);

// Gains that bring each channel's mean (red, green, blue) to the largest one; false, with the
// gains untouched, when a mean is below 1.
bool WhiteBalanceGains(const double (&means)[3], double (&gains)[3]);
