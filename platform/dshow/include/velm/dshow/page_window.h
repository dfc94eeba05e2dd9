// The seam between property pages and their dialog windows: the GUI layer installs a host that
// makes a page's dialog and loads its title; without one a page has no window and runs its
// protocol (connect, activate, apply) alone.
#pragma once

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
};

// An empty host (the default) leaves pages without windows.
VELM_API void set_page_window_host(PageWindowHost host);
VELM_API PageWindowHost page_window_host();

} // namespace velm::dshow
