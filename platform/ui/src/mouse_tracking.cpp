// TrackMouseEvent: WM_MOUSELEAVE when the mouse leaves a window's widget (see
// WindowWidget::leaveEvent).
#include "window_registry.h"
#include "window_widget.h"

#include "velm/ui/gui_thread.h"

using namespace velm::ui;

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
    if (!lpEventTrack || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Hover and non-client tracking are refused, not silently ignored.
    if (lpEventTrack->dwFlags & ~DWORD(TME_LEAVE | TME_CANCEL)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    HWND hwnd = lpEventTrack->hwndTrack;
    // Records are looked up only on the GUI thread; from other threads the call fails as for an
    // invalid window.
    auto record = GuiThread::is_gui_thread() ? find_record(hwnd) : nullptr;
    if (!record || !record->widget) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // TME_CANCEL without TME_LEAVE succeeds and changes nothing.
    if (!(lpEventTrack->dwFlags & TME_LEAVE))
        return TRUE;
    if (lpEventTrack->dwFlags & TME_CANCEL) {
        record->track_leave = false;
        return TRUE;
    }
    if (record->widget->underMouse()) {
        record->track_leave = true;
    } else {
        // The mouse is already outside, so no leave event would follow; the message is posted at
        // once and tracking ends.
        record->track_leave = false;
        PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    }
    return TRUE;
}
