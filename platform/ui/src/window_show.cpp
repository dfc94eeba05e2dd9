// ShowWindow and the show state: visibility, minimized and maximized windows, placement, enabling,
// focus and capture.
#include "focus.h"
#include "gui_call.h"
#include "velm/ui/gui_thread.h"
#include "window_ops.h"
#include "window_widget.h"

#include <QGuiApplication>
#include <QScreen>

namespace velm::ui {
namespace {

// Changed only through focus_changed, so the messages always go with it. It may still name a
// destroyed window, which is why GetFocus asks IsWindow.
HWND focus_window = nullptr;   // GUI thread
// The window whose widget holds Qt's mouse grab. SetCapture and ReleaseCapture change it together
// with the grab.
HWND capture_window = nullptr; // GUI thread

bool is_minimize(int cmd) {
    return cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
}

bool is_restore(int cmd) {
    return cmd == SW_SHOWNORMAL || cmd == SW_RESTORE || cmd == SW_SHOWDEFAULT ||
           cmd == SW_SHOWNOACTIVATE;
}

// Owned windows hide while their owner is minimized and come back with it.
void show_owned(HWND owner, bool opening) {
    // all_records returns a copy, so handlers of the messages below may create or destroy windows
    // without disturbing the loop.
    for (auto& record : all_records()) {
        if (GetWindow(record->hwnd, GW_OWNER) != owner)
            continue;
        bool visible = style_of(record->hwnd) & WS_VISIBLE;
        // Opening brings back only what an earlier closing hid. A window the program had hidden
        // itself is skipped when closing, never gets the mark and so stays hidden.
        if (opening ? !record->hidden_with_owner : !visible)
            continue;
        SendMessageW(record->hwnd, WM_SHOWWINDOW, opening,
                     opening ? SW_PARENTOPENING : SW_PARENTCLOSING);
        record->hidden_with_owner = !opening;
        change_style(record->hwnd, opening ? WS_VISIBLE : 0, opening ? 0 : WS_VISIBLE);
        sync_visibility(*record);
    }
}

// The frame hangs over the edges of the work area. With insets of 8, 31, 8, 8 (left, top, right,
// bottom) and a work area of {0, 0, 1920, 1040} the result is {-8, -8, 1928, 1048}. The top uses
// the left inset, so the rest of a larger top inset, 23 here, stays inside the work area.
RECT maximized_rect(const WindowRecord& record) {
    MONITORINFO info{sizeof(info), {}, {}, 0};
    GetMonitorInfoW(MonitorFromWindow(record.hwnd, MONITOR_DEFAULTTONEAREST), &info);
    RECT in = frame_insets(style_of(record.hwnd), ex_style_of(record.hwnd));
    RECT work = info.rcWork;
    return RECT{work.left - in.left, work.top - in.left, work.right + in.right,
                work.bottom + in.bottom};
}

void set_normal(WindowRecord& record) {
    auto lock = window_lock();
    record.normal = record.rect;
}

// Changes the minimized/maximized state as `cmd` asks.
void change_state(WindowRecord& record, int cmd) {
    HWND hwnd = record.hwnd;
    DWORD style = style_of(hwnd);
    bool minimized = style & WS_MINIMIZE, maximized = style & WS_MAXIMIZE;
    if (is_minimize(cmd) && !minimized) {
        // A maximized window's rect is the maximized one; saving it would lose the rectangle to
        // restore to.
        if (!maximized)
            set_normal(record);
        change_style(hwnd, WS_MINIMIZE, WS_MAXIMIZE);
        if (record.top_level)
            show_owned(hwnd, false);
        // Minimizing leaves the record's rect alone and does not go through place_window, so
        // WM_SIZE is sent here.
        SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    } else if ((cmd == SW_MAXIMIZE) && !maximized) {
        if (!minimized)
            set_normal(record);
        // The style changes first because maximized_rect computes the frame from the current
        // style.
        change_style(hwnd, WS_MAXIMIZE, WS_MINIMIZE);
        place_window(record, maximized_rect(record), SWP_NOZORDER);
        // Coming from minimized, the owned windows are still hidden and have to return here as
        // well.
        if (minimized && record.top_level)
            show_owned(hwnd, true);
    } else if (is_restore(cmd) && (minimized || maximized)) {
        change_style(hwnd, 0, WS_MINIMIZE | WS_MAXIMIZE);
        RECT normal;
        {
            // The rectangle is copied out so that the lock is free before place_window sends
            // messages; a handler that reached find_record would otherwise wait for it forever.
            auto lock = window_lock();
            normal = record.normal;
        }
        place_window(record, normal, SWP_NOZORDER);
        if (minimized) {
            // The rect did not change on minimizing, so place_window may find nothing to report.
            // This message tells the window its client size again.
            SendMessageW(
                hwnd, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(width(client_in_parent(record)), height(client_in_parent(record))));
            if (record.top_level)
                show_owned(hwnd, true);
        }
    }
}

// Returns whether the window was visible before, not whether the call worked. A window without a
// record still gets its message and style change, but no minimized or maximized state.
BOOL show_window(HWND hwnd, int cmd) {
    bool was_visible = style_of(hwnd) & WS_VISIBLE;
    auto record = find_record(hwnd);
    if (cmd == SW_HIDE) {
        if (!was_visible)
            return FALSE;
        // WM_SHOWWINDOW goes out before the style changes, so its handler still sees the old
        // visibility.
        SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
        change_style(hwnd, 0, WS_VISIBLE);
    } else {
        if (!was_visible) {
            SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
            change_style(hwnd, WS_VISIBLE, 0);
        }
        if (record)
            change_state(*record, cmd);
    }
    // The widget is synchronised last, when the style and geometry have reached their final
    // values.
    if (record)
        sync_visibility(*record);
    return was_visible;
}

} // namespace

void focus_changed(HWND hwnd) {
    // Focus often arrives twice: SetFocus calls this, then gives the widget Qt focus, whose
    // focusInEvent calls it again. The second call ends here and sends nothing.
    if (hwnd == focus_window)
        return;
    HWND old = focus_window;
    // Stored before the messages, so GetFocus inside a WM_KILLFOCUS handler already gives the new
    // window.
    focus_window = hwnd;
    if (old && IsWindow(old))
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

} // namespace velm::ui

using namespace velm::ui;

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    return BOOL(call_on_gui_thread([&]() -> LRESULT {
        if (!IsWindow(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        return show_window(hWnd, nCmdShow);
    }));
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    // A child is visible only if its ancestors are. The walk stops at the first window without
    // WS_CHILD, because GetParent would give that window's owner, which does not count.
    for (HWND w = hWnd; w; w = (style_of(w) & WS_CHILD) ? GetParent(w) : nullptr)
        if (!(style_of(w) & WS_VISIBLE))
            return FALSE;
    return hWnd != nullptr;
}

BOOL WINAPI IsIconic(HWND hWnd) {
    return (style_of(hWnd) & WS_MINIMIZE) != 0;
}

BOOL WINAPI IsZoomed(HWND hWnd) {
    return (style_of(hWnd) & WS_MAXIMIZE) != 0;
}

namespace {

// Qt passes a widget's disabled state on to every child widget, owned top-level windows
// included; Windows does not disable the windows a window owns. Those follow their own style.
void enable_owned_windows(QWidget* widget) {
    for (QObject* child : widget->children()) {
        // Ordinary child widgets are passed over, and so are detached windows, whose handle is
        // null.
        auto* window = dynamic_cast<WindowWidget*>(child);
        if (!window || !window->isWindow() || !window->hwnd())
            continue;
        window->setEnabled(!(style_of(window->hwnd()) & WS_DISABLED));
        enable_owned_windows(window);
    }
}

} // namespace

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    return BOOL(call_on_gui_thread([&]() -> LRESULT {
        bool was_disabled = style_of(hWnd) & WS_DISABLED;
        // Nothing to do when the state is already as asked: disabling a disabled window compares
        // true with true and returns without WM_ENABLE.
        if (was_disabled == !bEnable)
            return was_disabled;
        change_style(hWnd, bEnable ? 0 : WS_DISABLED, bEnable ? WS_DISABLED : 0);
        if (auto record = find_record(hWnd)) {
            record->widget->setEnabled(bEnable);
            // Must follow setEnabled, which has just spread the new state to the owned windows;
            // this puts their own state back.
            enable_owned_windows(record->widget);
        }
        // A disabled window gives up the focus, and hears WM_KILLFOCUS before WM_ENABLE.
        if (!bEnable && GetFocus() == hWnd)
            focus_changed(nullptr);
        SendMessageW(hWnd, WM_ENABLE, bEnable, 0);
        return was_disabled;
    }));
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    return IsWindow(hWnd) && !(style_of(hWnd) & WS_DISABLED);
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
    auto record = find_record(hWnd);
    if (!lpwndpl || !record) {
        // A bad handle is reported first, even when the pointer is null too.
        SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DWORD style = style_of(hWnd);
    auto lock = window_lock();
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    lpwndpl->flags = 0;
    lpwndpl->showCmd = (style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                               : SW_SHOWNORMAL;
    lpwndpl->ptMinPosition = record->min_position;
    lpwndpl->ptMaxPosition = record->max_position;
    // In the normal state rect is the current truth; normal counts only while the window is
    // minimized or maximized.
    lpwndpl->rcNormalPosition =
        (style & (WS_MINIMIZE | WS_MAXIMIZE)) ? record->normal : record->rect;
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
    if (!lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return BOOL(call_on_gui_thread([&]() -> LRESULT {
        auto record = find_record(hWnd);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        {
            // The braces end the lock before place_window and show_window, which send messages.
            auto lock = window_lock();
            record->normal = lpwndpl->rcNormalPosition;
            record->min_position = lpwndpl->ptMinPosition;
            record->max_position = lpwndpl->ptMaxPosition;
        }
        // A minimized or maximized window is not moved now. It takes the new rectangle from normal
        // when show_window or a later call restores it.
        if (!(style_of(hWnd) & (WS_MINIMIZE | WS_MAXIMIZE)))
            place_window(*record, lpwndpl->rcNormalPosition, SWP_NOZORDER);
        show_window(hWnd, int(lpwndpl->showCmd));
        return TRUE;
    }));
}

HWND WINAPI SetFocus(HWND hWnd) {
    if (!GuiThread::is_gui_thread())
        return nullptr;
    HWND old = focus_window;
    auto record = hWnd ? find_record(hWnd) : nullptr;
    // A bad handle fails before focus_changed, so the focus stays where it was. A null handle is
    // valid and clears the focus.
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    focus_changed(hWnd);
    if (record)
        record->widget->setFocus(Qt::OtherFocusReason);
    return old;
}

HWND WINAPI GetFocus(void) {
    return GuiThread::is_gui_thread() && focus_window && IsWindow(focus_window) ? focus_window
                                                                                : nullptr;
}

HWND WINAPI SetCapture(HWND hWnd) {
    HWND old = capture_window;
    auto record = find_record(hWnd);
    if (!record || !GuiThread::is_gui_thread())
        return nullptr;
    // The old window hears WM_CAPTURECHANGED before the new one takes over. Capturing again for
    // the same window sends nothing.
    if (old && old != hWnd)
        ReleaseCapture();
    capture_window = hWnd;
    record->widget->grabMouse();
    return old;
}

BOOL WINAPI ReleaseCapture(void) {
    HWND old = capture_window;
    if (!old)
        return TRUE;
    // Cleared before the message, so a handler that calls ReleaseCapture again returns at once
    // instead of sending another.
    capture_window = nullptr;
    if (auto record = find_record(old))
        record->widget->releaseMouse();
    SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) {
    return capture_window && IsWindow(capture_window) ? capture_window : nullptr;
}
