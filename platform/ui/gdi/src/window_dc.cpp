// DCs on windows: GetDC draws on the window's retained surface, BeginPaint lends its painter.
#include "objects.h"

#include "velm/ui/surface.h"

using namespace velm;
using namespace velm::ui::gdi;

namespace velm::ui {

// A null painter gives a null handle and no DC. Pair each handle with release_painter_dc.
HDC create_painter_dc(QPainter* painter) {
    if (!painter)
        return nullptr;
    return static_cast<HDC>(win32::insert_handle(std::make_shared<DeviceContext>(painter)));
}

void release_painter_dc(HDC hdc) {
    // The typed lookup keeps a handle of another kind from being removed.
    if (lookup<DeviceContext>(hdc))
        win32::remove_handle(hdc);
}

} // namespace velm::ui

HDC WINAPI GetDC(HWND hWnd) {
    auto surface = ui::surface_of(hWnd);
    if (!surface) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Each call makes a new DC, even for the same window, so each handle needs its own ReleaseDC.
    return static_cast<HDC>(win32::insert_handle(std::make_shared<DeviceContext>(surface)));
}

int WINAPI ReleaseDC(HWND, HDC hDC) {
    if (!lookup<DeviceContext>(hDC))
        return 0;
    return win32::remove_handle(hDC) ? 1 : 0;
}
