// The menu bar of a top-level window: a Qt menu bar above the client area that shows the
// window's menu. Its items post WM_COMMAND to the window.
#pragma once

#include "../window_registry.h"

namespace velm::ui {

// The menu of a top-level window, or null (child windows keep their id in its place).
HMENU window_menu(HWND hwnd);

// GUI thread: makes, refills or removes the record's bar to match window_menu.
void sync_menu_bar(WindowRecord& record);

} // namespace velm::ui
