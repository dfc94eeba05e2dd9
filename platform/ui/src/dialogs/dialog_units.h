// Dialog units: a quarter of the base width and an eighth of the base height, with base units
// of 6 x 13 pixels at 96 DPI, scaled by the screen's DPI.
#pragma once

#include "windows.h"

namespace velm::ui {

struct BaseUnits {
    int x;
    int y;
};

BaseUnits dialog_base_units();
RECT dialog_units_to_pixels(const RECT& dlu);

} // namespace velm::ui
