// Messages sent to a window: run at once on the window's own thread, otherwise queued for its
// thread ahead of posted messages.
#pragma once

#include "winuser.h"

#include <memory>

namespace velm::win32::user {

// Sends without waiting for the procedure. `payload` keeps lParam's data alive until the message
// has run. False when the window does not exist.
bool send_notification(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                       std::shared_ptr<void> payload);

} // namespace velm::win32::user
