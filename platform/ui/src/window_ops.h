// Shared steps of the window calls.
#pragma once

#include "frame_metrics.h"
#include "window_registry.h"

#include <QRect>

namespace velm::ui {

DWORD style_of(HWND hwnd);
DWORD ex_style_of(HWND hwnd);
void change_style(HWND hwnd, DWORD set, DWORD clear);

// The window's client rectangle in its own rectangle's coordinates.
RECT client_in_parent(const WindowRecord& record);

// GUI thread: moves the record to `rect` (window rectangle) and its widget and surface with it;
// sends WM_WINDOWPOSCHANGED when something changed. `flags` are SWP_ flags.
void place_window(WindowRecord& record, const RECT& rect, UINT flags);
// place_window in two steps, for moving several windows at once: the move, which returns
// `flags` with SWP_NOMOVE and SWP_NOSIZE added for what did not change, then the messages.
UINT move_record(WindowRecord& record, const RECT& rect, UINT flags);
void notify_placed(WindowRecord& record, UINT flags);

// GUI thread: a top-level window's widget was moved or sized by the window system (a user's
// drag, a window manager's placement) to `placed`; the record follows, with the messages.
void follow_window_system(WindowRecord& record, const QRect& placed);

// GUI thread: shows or hides the widget to match the record and WS_VISIBLE.
void sync_visibility(WindowRecord& record);

} // namespace velm::ui
