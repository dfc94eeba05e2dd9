// The active window: the top-level window the user works in, raised above the others.
#include "gui_call.h"
#include "window_ops.h"
#include "window_widget.h"

namespace velm::ui {
namespace {

HWND active_window = nullptr; // GUI thread

} // namespace
} // namespace velm::ui

using namespace velm::ui;

HWND WINAPI GetActiveWindow(void) {
    return reinterpret_cast<HWND>(call_on_gui_thread(
        [] { return LRESULT(IsWindow(active_window) ? active_window : nullptr); }));
}

HWND WINAPI GetForegroundWindow(void) {
    return GetActiveWindow();
}

// Only a top-level window can be active; null for any other, and for a stale handle.
HWND WINAPI SetActiveWindow(HWND hWnd) {
    return reinterpret_cast<HWND>(call_on_gui_thread([hWnd] {
        auto record = find_record(hWnd);
        if (!record || (style_of(hWnd) & WS_CHILD)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return LRESULT(0);
        }
        HWND previous = IsWindow(active_window) ? active_window : nullptr;
        active_window = hWnd;
        SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (record->widget)
            record->widget->activateWindow();
        return LRESULT(previous);
    }));
}
