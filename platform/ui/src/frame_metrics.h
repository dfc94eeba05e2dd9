// Fixed non-client metrics at 96 DPI, the same offscreen and under any window manager.
#pragma once

#include "windows.h"

namespace velm::ui {

inline constexpr int kCaptionHeight = 23;
inline constexpr int kToolCaptionHeight = 15;
inline constexpr int kMenuHeight = 20;
inline constexpr int kSizingBorder = 8; // frame 4 + padding 4
inline constexpr int kFixedBorder = 3;
inline constexpr int kThinBorder = 1;
inline constexpr int kEdge = 2;
inline constexpr int kScrollBarSize = 17; // a vertical bar's width, a horizontal bar's height

// How far the window rectangle extends beyond the client area on each side.
RECT frame_insets(DWORD style, DWORD ex_style, bool menu = false);

inline int width(const RECT& r) {
    return r.right - r.left;
}
inline int height(const RECT& r) {
    return r.bottom - r.top;
}

// The client area of a window rectangle, in the same coordinates: inside the frame and the
// scroll bars of WS_HSCROLL and WS_VSCROLL.
RECT client_of(const RECT& window, DWORD style, DWORD ex_style, bool menu = false);
// A client rectangle grown by the scroll bars below and right of it.
RECT with_scroll_bars(const RECT& client, DWORD style);

} // namespace velm::ui
