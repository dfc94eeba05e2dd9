// The colours a control paints with, as its parent answers WM_CTLCOLOR*: the brush it returns
// fills the control, the DC's text colour draws the text, and in OPAQUE mode the DC's background
// colour fills behind the text. An answer that is no brush gets the default colours instead.
#pragma once

#include "windows.h"

#include <QBrush>
#include <QColor>
#include <QRect>

class QPainter;
class QWidget;

namespace velm::ui {

struct ControlColours {
    QBrush brush; // Qt::NoBrush for a hollow brush: what is below shows
    QColor text;
    QColor background;
    bool opaque = true; // the text's cells are filled with `background`

    // Fills the control with the brush and, when opaque, `text_cells` with the background.
    void fill(QPainter& painter, const QRect& control, const QRect& text_cells) const;
};

// Sends `msg` (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC or WM_CTLCOLORBTN) for `hwnd` to its parent
// with a DC on `painter`.
ControlColours ask_control_colours(HWND hwnd, UINT msg, QPainter& painter);

// Sets `colour` for `role` in the widget's active and inactive palette (the disabled one keeps
// the grey text of disabled controls); nothing when it is set already, so a paint that calls it
// repaints once at most.
void set_palette_colour(QWidget& widget, int role, const QColor& colour);

} // namespace velm::ui
