#include "dialog_units.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace velm::ui {
namespace {

// a * b / c rounded half away from zero.
int mul_div(int a, int b, int c) {
    return int(std::lround(double(a) * b / c));
}

} // namespace

BaseUnits dialog_base_units() {
    double dpi = 96;
    if (auto* screen = QGuiApplication::primaryScreen(); screen && screen->logicalDotsPerInch() > 0)
        dpi = screen->logicalDotsPerInch();
    return {int(std::lround(6 * dpi / 96)), int(std::lround(13 * dpi / 96))};
}

RECT dialog_units_to_pixels(const RECT& dlu) {
    auto base = dialog_base_units();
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
    *lpRect = dialog_units_to_pixels(*lpRect);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
    auto base = dialog_base_units();
    return MAKELONG(base.x, base.y);
}
