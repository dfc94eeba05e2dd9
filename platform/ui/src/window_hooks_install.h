// The GUI layer's window hooks, installed by the GUI thread.
#pragma once

namespace velm::ui {

void install_window_hooks();
void uninstall_window_hooks();

} // namespace velm::ui
