// Which widget and surface stand behind which HWND.
#pragma once

#include "velm/ui/surface.h"

namespace velm::ui {

// GUI thread. A window is entered once its widget exists and removed before the widget goes.
void register_window(HWND hwnd, QWidget* widget, std::shared_ptr<WindowSurface> surface);
void unregister_window(HWND hwnd);

} // namespace velm::ui
