// Setting a painter up for text, shared by every way of drawing text on a DC.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>

#include "wingdi.h"

namespace velm::ui::gdi {

// The face if a font of it is installed, else DejaVu Sans.
QString face_of(const WCHAR* name);

// The font and colour; a font without antialiasing draws no grey pixels.
inline void prepare_text(QPainter& painter, const QFont& font, const QColor& colour) {
    painter.setRenderHint(QPainter::TextAntialiasing, !(font.styleStrategy() & QFont::NoAntialias));
    painter.setFont(font);
    painter.setPen(colour);
}

} // namespace velm::ui::gdi
