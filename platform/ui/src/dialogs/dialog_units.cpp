/*
 * Measures a font to get base units, then scales dialog rectangles to pixels with them; the
 * exported calls use the dialog's stored units or the default font's.
 */
#include "dialog_units.h"
#include "dialog_state.h"

#include "../../gdi/src/objects.h"

#include <QApplication>
#include <QFontMetrics>

#include <cmath>

namespace velm::ui {
namespace {

// a * b / c rounded half away from zero.
int mul_div(int a, int b, int c) {
    return int(std::lround(double(a) * b / c));
}

} // namespace

BaseUnits base_units_of(HFONT font) {
    auto object = gdi::lookup<gdi::Font>(font);
    const QFontMetrics metrics(object ? object->font : QApplication::font());
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average is rounded half up in integers: 338 pixels over 52 letters is 6.5, and (338 / 26
    // + 1) / 2 gives 7.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

RECT dialog_units_to_pixels(const RECT& dlu, BaseUnits base) {
    // With base.x 7, 50 units are 87.5 pixels, rounded to 88.
    return {mul_div(dlu.left, base.x, 4), mul_div(dlu.top, base.y, 8),
            mul_div(dlu.right, base.x, 4), mul_div(dlu.bottom, base.y, 8)};
}

} // namespace velm::ui

using namespace velm::ui;

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
    if (!lpRect || !IsWindow(hDlg)) {
        SetLastError(lpRect ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto state = dialog_state(hDlg);
    *lpRect = dialog_units_to_pixels(*lpRect, state ? state->units : base_units_of(nullptr));
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
    auto base = base_units_of(nullptr);
    return MAKELONG(base.x, base.y);
}
