// The seam between property pages and their dialog windows. On the GUI thread, pages get the
// GUI layer's dialogs from their module's resources; elsewhere, and where a test installs its
// own host, they get what the installed host gives (no host: no window, and the page runs its
// protocol of connect, activate and apply alone).
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <functional>
#include <string>

namespace velm::dshow {

using PageMessageHandler = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;

struct PageWindowHost {
    // Dialog `dialog` of the module as a child of parent; its messages go to the handler.
    std::function<HWND(HINSTANCE module, int dialog, HWND parent, PageMessageHandler handler)>
        create;
    std::function<void(HWND)> destroy;
    std::function<void(HWND, const RECT&)> move;
    std::function<void(HWND, int show)> show;
    std::function<std::u16string(HINSTANCE module, int string_id)> load_string;
    // The dialog's size in pixels; {0, 0} when unknown.
    std::function<SIZE(HINSTANCE module, int dialog)> dialog_size;
};

// Installs a host for every thread; an empty one restores the default.
VELM_API void set_page_window_host(PageWindowHost host);
// The installed host; else, on the GUI thread, the GUI layer's dialogs; else an empty host.
VELM_API PageWindowHost page_window_host();

} // namespace velm::dshow
