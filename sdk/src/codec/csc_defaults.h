// The converter's default values and the test that replaces an empty converter by them.
#pragma once

#include "ORVSDI.h"

namespace orvsdi {

ORVSDI_CSC default_csc();

// True when the 14 values that the colour tables use (offsets, coefficients, channel offsets
// and gains) are all zero; the clip limits are not looked at.
bool converter_values_all_zero(const ORVSDI_CSC& csc);

} // namespace orvsdi
