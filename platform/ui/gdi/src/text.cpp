// Fonts and text. Heights are pixels: a negative LOGFONT height is the character height, a
// positive one the cell height. Faces missing here are drawn in DejaVu Sans.
#include "objects.h"
#include "text_paint.h"

#include "velm/win32/text.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

using namespace velm;
using namespace velm::ui::gdi;

// The name must be null-terminated, because its length comes from wlen. The family is checked on
// each call, so an absent face becomes DejaVu Sans here and is not left to Qt's own font matching.
QString velm::ui::gdi::face_of(const WCHAR* name) {
    const QString face = QString::fromUtf16(name, qsizetype(win32::wlen(name)));
    return QFontDatabase::hasFamily(face) ? face : QStringLiteral("DejaVu Sans");
}

namespace {

QFont font_of(const LOGFONTW& lf) {
    // A face name may fill all LF_FACESIZE units with no terminator. The extra zeroed element
    // gives face_of an end to find.
    WCHAR name[LF_FACESIZE + 1] = {};
    std::copy(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, name);
    QFont font(face_of(name));
    // Zero means 13 pixels, while -20 and 20 both start at 20. The sign matters again below, where
    // only a positive height is fitted to the cell.
    const int height = lf.lfHeight == 0 ? 13 : lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    font.setPixelSize(std::max(height, 1));
    if (lf.lfHeight > 0) { // cell height: leave room for the leading
        // Measures the font at the full cell height, then shrinks it in proportion if it came out
        // taller. Asked for 20 and measured at 24, the size becomes 20 * 20 / 24 = 16, rounded
        // down.
        const QFontMetrics metrics(font);
        if (metrics.height() > height)
            font.setPixelSize(std::max(1, height * height / metrics.height()));
    }
    // Weights fold into two: 600 draws as normal, 700 and up as bold.
    font.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.lfItalic);
    font.setUnderline(lf.lfUnderline);
    font.setStrikeOut(lf.lfStrikeOut);
    // The choice travels inside the QFont. prepare_text reads it back to set the painter's
    // antialiasing hint.
    if (lf.lfQuality == NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The escapement is stored beside the QFont, and TextOutW turns the painter by it when
    // drawing.
    return static_cast<HFONT>(
        insert_object(std::make_shared<Font>(font_of(*lplf), lplf->lfEscapement)));
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    auto dc = lookup<DeviceContext>(hdc);
    // A null string passes with a count of 0. A negative count has to stop here, since fromUtf16
    // takes one to mean "read up to the terminator".
    if (!dc || (!lpString && c > 0) || c < 0)
        return FALSE;
    const QString text = QString::fromUtf16(lpString, c);
    // Held through the painting, so the setters below, which take the same lock, cannot change
    // colours or mode halfway through a string.
    std::lock_guard guard(dc->lock);
    const Font& font = *dc->font;
    const QFontMetrics metrics(font.font);
    // Placed at the origin because the painter is moved to (x, y) before the cell is filled.
    const QRect cell(0, 0, metrics.horizontalAdvance(text), metrics.height());
    const bool opaque = dc->background_mode == OPAQUE;
    const QColor text_colour = colour_of(dc->text_colour);
    const QColor background = colour_of(dc->background_colour);
    dc->paint(
        [&](QPainter& painter) {
            painter.translate(x, y);
            // Escapement counts tenths of a degree anticlockwise, while Qt turns clockwise: 900
            // becomes -90 and the text runs upward. Translating first makes (x, y) the pivot.
            painter.rotate(-font.escapement / 10.0);
            if (opaque)
                painter.fillRect(cell, background);
            prepare_text(painter, font.font, text_colour);
            // Qt places text by its baseline, so the ascent moves the top of the cell to y.
            painter.drawText(QPoint(0, metrics.ascent()), text);
        },
        font.escapement
            ? QRect(x - cell.width() - cell.height(), y - cell.width(),
                    2 * (cell.width() + cell.height()), 2 * (cell.width() + cell.height()))
            : cell.translated(x, y));
    return TRUE;
}

namespace {

// Runs change under the DC's lock and hands back its result, for the setters the previous value. A
// handle that is not a DC returns failed and change never runs. T comes from both failed and the
// return, so callers cast failed to the exact type.
template <class T, class F> T with_dc(HDC hdc, T failed, F change) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc)
        return failed;
    std::lock_guard guard(dc->lock);
    return change(*dc);
}

} // namespace

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return with_dc(hdc, COLORREF(CLR_INVALID),
                   [&](DeviceContext& dc) { return std::exchange(dc.text_colour, color); });
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return with_dc(hdc, COLORREF(CLR_INVALID),
                   [&](DeviceContext& dc) { return std::exchange(dc.background_colour, color); });
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    // Checked before the lookup, so a bad mode leaves the DC as it was. Zero is neither mode,
    // which lets it report failure.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return with_dc(hdc, 0,
                   [&](DeviceContext& dc) { return std::exchange(dc.background_mode, mode); });
}
