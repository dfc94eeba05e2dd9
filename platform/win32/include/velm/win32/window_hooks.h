// Seam for a GUI toolkit that gives windows a visible surface.
//
// The window table stays here; a toolkit layer learns of each window's birth and death and
// supplies the default handling of the messages this layer leaves alone (painting, input,
// showing). Without hooks, windows have no surface and DefWindowProcW answers only what this
// layer knows.
#pragma once

#include "winuser.h"

#include <functional>

namespace velm::win32 {

struct WindowHooks {
    // On the creating thread, after the window entered the table and before WM_NCCREATE.
    std::function<void(HWND hwnd, const CREATESTRUCTW& create)> created;
    // After WM_CREATE succeeded, before CreateWindowExW returns.
    std::function<void(HWND hwnd)> after_create;
    // On the window's thread, after WM_NCDESTROY, while the handle still names the window.
    std::function<void(HWND hwnd)> destroyed;
    // DefWindowProcW's handling of a message this layer does not handle itself: true with
    // `*result` set when the toolkit handled it.
    std::function<bool(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result)>
        default_proc;
};

// Installs the process's hooks, replacing earlier ones; empty hooks remove them.
VELM_API void set_window_hooks(WindowHooks hooks);

// Moves a window in its siblings' z-order (GetWindow's GW_HWNDFIRST to GW_HWNDLAST): to the top
// (HWND_TOP, below topmost siblings unless it is one), the bottom (HWND_BOTTOM) or just below
// `insert_after`. False for an unknown window or sibling.
VELM_API bool restack_window(HWND hwnd, HWND insert_after);

} // namespace velm::win32
