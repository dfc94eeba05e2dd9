/*
 * Supplies the default converter, with unit gains and zero channel offsets, and detects one whose
 * conversion values are all zero.
 */
#include "csc_defaults.h"

namespace orvsdi {

ORVSDI_CSC default_csc() {
    ORVSDI_CSC c{};
    c.YOff = 64;
    c.CrOff = 512;
    c.CbOff = 512;
    c.Y1 = 1.164f;
    c.R1 = 1.596f;
    c.G1 = 0.813f;
    c.G2 = 0.392f;
    c.B1 = 2.017f;
    c.RMin = c.GMin = c.BMin = 0;
    c.RMax = c.GMax = c.BMax = 255;
    c.RedGain = c.GreenGain = c.BlueGain = 1.0f;
    return c;
}

// The clip limits are not examined, so a converter with only those set still counts as all zero.
bool converter_values_all_zero(const ORVSDI_CSC& c) {
    return c.YOff == 0 && c.CrOff == 0 && c.CbOff == 0 && c.Y1 == 0 && c.R1 == 0 && c.G1 == 0 &&
           c.G2 == 0 && c.B1 == 0 && c.RedOffset == 0 && c.GreenOffset == 0 && c.BlueOffset == 0 &&
           c.RedGain == 0 && c.GreenGain == 0 && c.BlueGain == 0;
}

} // namespace orvsdi
