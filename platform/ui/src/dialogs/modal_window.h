// The modal part every modal window of the layer shares: its owner disabled, the window shown,
// keys through IsDialogMessageW, the modal hook, and a nested loop until `done`.
#pragma once

#include "windows.h"

#include <functional>

namespace velm::ui {

// `owner` is the window to disable (a top-level window), or null. The owner is enabled again
// before this returns; the window is left to the caller.
void run_modal_window(HWND window, HWND owner, const std::function<bool()>& done);

} // namespace velm::ui
