// Tests get each modal dialog once it is shown and its modal loop is about to run: they press
// its buttons, type, or end it, as a user would.
#pragma once

#include "windows.h"

#include <functional>

namespace velm::ui {

// Replaces the hook; an empty one removes it. GUI thread.
VELM_API void set_modal_hook(std::function<void(HWND dialog)> hook);

// Runs the hook for `dialog`, if there is one. The layer's modal windows call it.
VELM_API void run_modal_hook(HWND dialog);

} // namespace velm::ui
