// DrawIcon: an icon's picture through the DC's painter.
#include "../gdi/src/objects.h"
#include "resources/icon.h"

#include <QPainter>

using namespace velm;
using namespace velm::ui;

// Scales the picture to a 32 by 32 square at X, Y, whatever its own size. When both handles are
// bad, the last error reports the icon.
BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    constexpr int kIconSize = 32;
    auto icon = icon_of(hIcon);
    auto dc = gdi::lookup<gdi::DeviceContext>(hDC);
    if (!icon || !dc) {
        SetLastError(icon ? ERROR_INVALID_HANDLE : ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    QRect target(X, Y, kIconSize, kIconSize);
    dc->paint([&](QPainter& painter) { painter.drawImage(target, icon->image); }, target);
    return TRUE;
}
