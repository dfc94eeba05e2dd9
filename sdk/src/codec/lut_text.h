// Lines of the lookup-table text file.
#pragma once

#include "ORVSDI.h"

namespace orvsdi {

// Characters of a line, not counting its line end.
inline constexpr int kLutLineMax = 255;

enum class LutLine {
    Skipped, // empty or a comment
    Stored,  // an entry was written into the table
    Invalid  // not four numbers, or an input level outside 0-255
};

// Reads one line of at most kLutLineMax characters plus its line end: leading white space is
// skipped, everything from "--" on is a comment, other lines hold "input, red, green, blue".
LutLine parse_lut_line(const WCHAR* line, ORVSDI_LUT& lut);

} // namespace orvsdi
