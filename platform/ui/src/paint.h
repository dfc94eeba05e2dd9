// WM_ERASEBKGND and WM_PAINT on a window's surface.
#pragma once

#include "window_registry.h"

#include <QBrush>

namespace velm::ui {

// GUI thread: sends WM_PAINT for the window's invalid region (whose BeginPaint sends
// WM_ERASEBKGND when asked); the region is valid afterwards even when the procedure never
// called BeginPaint.
void paint_window(WindowRecord& record);

// DefWindowProcW's WM_ERASEBKGND for a window being painted: fills the update region with the
// class brush. False when `hdc` is not that window's paint DC or the class has no brush.
bool erase_background(HWND hwnd, HDC hdc);
// Fills the update region of the window being painted with `brush`; false when `hdc` is not
// that window's paint DC.
bool fill_update_region(HWND hwnd, HDC hdc, const QBrush& brush);

} // namespace velm::ui
