// A window's big and small icons (WM_SETICON, WM_GETICON); a top-level window shows its icon
// as the widget's window icon.
#pragma once

#include "windows.h"

namespace velm::ui {

// WM_SETICON answers the icon it replaced; WM_GETICON the icon asked for, where ICON_SMALL2
// falls back to the big icon.
LRESULT window_icon_message(HWND hwnd, UINT msg, WPARAM kind, LPARAM icon);

} // namespace velm::ui
