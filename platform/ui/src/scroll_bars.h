// The standard scroll bars of windows with WS_HSCROLL or WS_VSCROLL: Qt scroll bars between the
// window's border and its client area that send WM_HSCROLL and WM_VSCROLL and move only when the
// window sets their position.
#pragma once

#include "window_registry.h"

namespace velm::ui {

// Whether the bar has anywhere to move: a range wider than its page.
bool scrollable(const ScrollState& s);

// GUI thread: shows, places and sets the window's bars from its style and scroll values.
void sync_scroll_bars(WindowRecord& record);

// GUI thread: adds or removes WS_HSCROLL/WS_VSCROLL (`bits`); the client area follows, with
// WM_SIZE when its size changed.
void show_scroll_bars(HWND hwnd, DWORD bits, bool show);

} // namespace velm::ui
