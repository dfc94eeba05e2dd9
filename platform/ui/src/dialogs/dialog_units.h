// Dialog units: a quarter of a dialog's base width and an eighth of its base height. The base
// units come from the font the dialog's controls draw with: the average width of the 52 letters
// (rounded as Windows does) and the font's height. A dialog without a font uses the controls'
// default font, whose units GetDialogBaseUnits gives.
#pragma once

#include "windows.h"

namespace velm::ui {

struct BaseUnits {
    int x;
    int y;
};

// The base units of `font`; of the controls' default font for null.
BaseUnits base_units_of(HFONT font);
RECT dialog_units_to_pixels(const RECT& dlu, BaseUnits base);

} // namespace velm::ui
