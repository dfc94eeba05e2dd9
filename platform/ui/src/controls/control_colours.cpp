/*
 * Asks a control's parent for its colours with a synchronous message and applies the answer
 * through Qt. The parent gets a temporary DC on the caller's painter, and that DC is released
 * before the colours are returned.
 */
#include "control_colours.h"

#include "../../gdi/src/objects.h"
#include "../sys_colors.h"
#include "velm/ui/surface.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace velm::ui {

void ControlColours::fill(QPainter& painter, const QRect& control, const QRect& text_cells) const {
    // The order matters: the text background has to lie over the brush.
    painter.fillRect(control, brush);
    if (opaque && !text_cells.isEmpty())
        painter.fillRect(text_cells, background);
}

ControlColours ask_control_colours(HWND hwnd, UINT msg, QPainter& painter) {
    HDC hdc = create_painter_dc(&painter);
    auto wparam = reinterpret_cast<WPARAM>(hdc);
    LRESULT answer = SendMessageW(GetParent(hwnd), msg, wparam, reinterpret_cast<LPARAM>(hwnd));
    auto brush = answered_brush(msg, wparam, answer);
    ControlColours colours;
    // A default QBrush has Qt::NoBrush, so without a value fill() paints nothing here.
    colours.brush = brush.value_or(QBrush());
    // Read after the message, as the parent's handler sets these on the DC, and before the
    // release.
    if (auto dc = gdi::lookup<gdi::DeviceContext>(hdc)) {
        std::lock_guard lock(dc->lock);
        colours.text = gdi::colour_of(dc->text_colour);
        colours.background = gdi::colour_of(dc->background_colour);
        colours.opaque = dc->background_mode == OPAQUE;
    }
    release_painter_dc(hdc);
    return colours;
}

void set_palette_colour(QWidget& widget, int role, const QColor& colour) {
    auto r = QPalette::ColorRole(role);
    QPalette palette = widget.palette();
    if (palette.color(QPalette::Active, r) == colour &&
        palette.color(QPalette::Inactive, r) == colour)
        return;
    palette.setColor(QPalette::Active, r, colour);
    palette.setColor(QPalette::Inactive, r, colour);
    widget.setPalette(palette);
}

} // namespace velm::ui
