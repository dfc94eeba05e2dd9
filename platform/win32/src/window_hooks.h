// The installed window hooks, read by the window calls.
#pragma once

#include "velm/win32/window_hooks.h"

#include <memory>

namespace velm::win32::user {

// A snapshot of the hooks; never null. Call its members without the user lock.
std::shared_ptr<const WindowHooks> window_hooks();

} // namespace velm::win32::user
