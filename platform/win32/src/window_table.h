// The window table: HWND values name entries here, never memory, and are never reused, so a
// destroyed window's handle fails cleanly everywhere.
#pragma once

#include "user32_lock.h"
#include "window_class.h"
#include "winuser.h"

#include <memory>
#include <string>
#include <vector>

namespace velm::win32::user {

struct Window {
    HWND handle{};
    std::shared_ptr<WindowClass> window_class;
    DWORD thread_id = 0;
    HINSTANCE instance{};
    HWND parent{}; // HWND_MESSAGE for message-only windows; null for top-level windows
    HWND owner{};  // top-level windows only: the top-level window they belong to
    HMENU menu{};
    WNDPROC proc{};
    LONG_PTR user_data = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::vector<unsigned char> extra; // the class's cbWndExtra bytes
    std::u16string text;
    bool destroying = false;
    uint64_t z = 0; // place among its siblings: lower is nearer the top
};

// All of these require the user lock.
HWND insert_window(std::shared_ptr<Window> window, const UserLock& held);
std::shared_ptr<Window> find_window(HWND hwnd, const UserLock& held);
// The window when the calling thread owns it; otherwise null with the last error set to
// ERROR_INVALID_WINDOW_HANDLE, or to `other_thread_error` for another thread's window.
std::shared_ptr<Window> find_own_window(HWND hwnd, DWORD other_thread_error, const UserLock& held);
void erase_window(HWND hwnd, const UserLock& held);
std::vector<HWND> windows_of_thread(DWORD thread_id, const UserLock& held);
// In z-order, top first; a new window goes below its siblings.
std::vector<HWND> children_of(HWND parent, const UserLock& held);
// The child of `parent` nearest the top with control id `id`, or null; one pass, no copies.
HWND child_with_id(HWND parent, INT_PTR id, const UserLock& held);
// Moves `hwnd` among its siblings to the top (HWND_TOP), the bottom (HWND_BOTTOM) or below
// `insert_after`; topmost windows stay above the others. False when a window is unknown.
bool restack(HWND hwnd, HWND insert_after, const UserLock& held);
std::vector<HWND> owned_by(HWND owner, const UserLock& held);
bool class_has_windows(const WindowClass& window_class, const UserLock& held);

// Calls the window's procedure without the lock; 0 with ERROR_INVALID_WINDOW_HANDLE when the
// window is gone.
LRESULT call_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace velm::win32::user
