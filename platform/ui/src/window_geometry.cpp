// Window and client rectangles, moving and sizing, coordinate mapping.
#include "gui_call.h"
#include "velm/ui/gui_thread.h"
#include "window_ops.h"
#include "window_widget.h"

#include <QApplication>

namespace velm::ui {
namespace {

// Where a window's client area starts on the screen; false for stale windows.
bool client_origin(HWND hwnd, POINT* origin) {
    *origin = {0, 0};
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // Used as an if, running at most once: a live window without a record keeps the origin (0, 0)
    // and still succeeds.
    for (auto record = find_record(hwnd); record; record = nullptr) {
        RECT client = client_in_parent(*record);
        origin->x += client.left;
        origin->y += client.top;
        // A child's rectangle counts from its parent's client area, so the parents' origins are
        // added up to the top-level window. A child client at (10, 20) in a parent whose client
        // starts at (100, 50) starts at (110, 70).
        if (!record->top_level) {
            POINT parent;
            client_origin(GetParent(hwnd), &parent);
            origin->x += parent.x;
            origin->y += parent.y;
        }
    }
    return true;
}

BOOL fail_stale() {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

} // namespace
} // namespace velm::ui

using namespace velm::ui;

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (!lpRect || !IsWindow(hWnd))
        return fail_stale();
    auto record = find_record(hWnd);
    // Windows without a widget, such as message-only ones, have no record; they get an empty
    // rectangle and success.
    if (!record) {
        *lpRect = RECT{};
        return TRUE;
    }
    RECT r;
    {
        // move_record writes the rectangle under this lock. The block ends before client_origin,
        // which takes the lock again through client_in_parent.
        auto lock = window_lock();
        r = record->rect;
    }
    if (!record->top_level) {
        POINT parent;
        client_origin(GetParent(hWnd), &parent);
        r = RECT{r.left + parent.x, r.top + parent.y, r.right + parent.x, r.bottom + parent.y};
    }
    *lpRect = r;
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    if (!lpRect || !IsWindow(hWnd))
        return fail_stale();
    auto record = find_record(hWnd);
    RECT client = record ? client_in_parent(*record) : RECT{};
    *lpRect = RECT{0, 0, width(client), height(client)};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    POINT origin;
    if (!lpPoint || !client_origin(hWnd, &origin))
        return FALSE;
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    POINT origin;
    if (!lpPoint || !client_origin(hWnd, &origin))
        return FALSE;
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    POINT from{0, 0}, to{0, 0};
    // A null window stands for the screen and keeps the origin (0, 0).
    if ((hWndFrom && !client_origin(hWndFrom, &from)) || (hWndTo && !client_origin(hWndTo, &to)))
        return 0;
    // Going through the screen gives one offset for all points: from (100, 50) to (30, 20) adds
    // (70, 30).
    LONG dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // The low word is the horizontal offset and the high word the vertical one, each cut to 16
    // bits. 0 can also mean that both origins agree.
    return int(MAKELONG(short(dx), short(dy)));
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Child windows have no menu bar, so bMenu does not count for them. The insets push each edge
    // outwards, which makes left and top negative for a rectangle starting at 0.
    RECT in = frame_insets(dwStyle, dwExStyle, bMenu && !(dwStyle & WS_CHILD));
    lpRect->left -= in.left;
    lpRect->top -= in.top;
    lpRect->right += in.right;
    lpRect->bottom += in.bottom;
    return TRUE;
}

HWND WINAPI WindowFromPoint(POINT Point) {
    // Qt widgets may only be used on the GUI thread, so other threads get null.
    if (!GuiThread::is_gui_thread())
        return nullptr;
    // The widget hit may have no window handle of its own; the nearest ancestor with one is the
    // answer.
    for (QWidget* widget = QApplication::widgetAt(Point.x, Point.y); widget;
         widget = widget->parentWidget())
        if (HWND hwnd = hwnd_of(widget))
            return hwnd;
    return nullptr;
}
