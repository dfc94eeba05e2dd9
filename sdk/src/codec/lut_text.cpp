/*
 * Parses one line of a lookup-table text into the entry its first number selects, leaving the
 * table untouched when the line is skipped or invalid.
 */
#include "lut_text.h"

namespace orvsdi {

namespace {

bool is_space(WCHAR c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

} // namespace

LutLine parse_lut_line(const WCHAR* line, ORVSDI_LUT& lut) {
    while (is_space(*line))
        ++line;
    WCHAR text[kLutLineMax + 2];
    int n = 0;
    for (; n < kLutLineMax + 1 && line[n] && !(line[n] == u'-' && line[n + 1] == u'-'); ++n)
        text[n] = line[n];
    text[n] = 0;
    if (n == 0)
        return LutLine::Skipped;
    int input = 0, red = 0, green = 0, blue = 0;
    // %i also takes hexadecimal and octal notation, and text after the fourth number is ignored.
    if (swscanf(text, u"%i , %i , %i , %i", &input, &red, &green, &blue) != 4)
        return LutLine::Invalid;
    // The input level indexes Entries, so it is checked before the access.
    if (input < 0 || input > 255)
        return LutLine::Invalid;
    ORVSDI_LUTEntry& e = lut.Entries[input];
    e.Input = static_cast<BYTE>(input);
    e.Output_R = static_cast<BYTE>(red);
    e.Output_G = static_cast<BYTE>(green);
    e.Output_B = static_cast<BYTE>(blue);
    return LutLine::Stored;
}

} // namespace orvsdi
