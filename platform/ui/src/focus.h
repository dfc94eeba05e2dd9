#pragma once

#include "windows.h"

namespace velm::ui {

// GUI thread: makes `hwnd` (or nobody) the focus window, sending WM_KILLFOCUS to the old one and
// WM_SETFOCUS to the new one when it changes.
void focus_changed(HWND hwnd);

} // namespace velm::ui
