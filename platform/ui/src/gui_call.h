// Runs window work on the GUI thread: directly there, as a sent message from other threads.
#pragma once

#include "windows.h"

#include <functional>

namespace velm::ui {

// The result of `op`, run on the GUI thread while the caller waits; 0 with
// ERROR_INVALID_WINDOW_HANDLE when there is no GUI thread.
LRESULT call_on_gui_thread(const std::function<LRESULT()>& op);

// The GUI thread's invoker window, made and destroyed with the window hooks.
void create_invoker();
void destroy_invoker();

} // namespace velm::ui
