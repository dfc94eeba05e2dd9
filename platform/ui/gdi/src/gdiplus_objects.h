// What GDI+'s handles hold: graphics name a DC, fonts and brushes hold their Qt values.
#pragma once

#include "gdiplus.h"

#include <QColor>
#include <QFont>

namespace velm::ui::gdi {
bool gdiplus_started();
} // namespace velm::ui::gdi

namespace Gdiplus {

class GpGraphics {
public:
    HDC dc;
};

class GpFont {
public:
    QFont font;
};

class GpBrush {
public:
    QColor colour;
};

} // namespace Gdiplus
