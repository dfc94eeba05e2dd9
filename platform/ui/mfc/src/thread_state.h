// Per-thread state of the class framework: the window being created, the message being handled
// and the temporary objects FromHandle made; and the process's map of attached windows.
#pragma once

#include "velm/mfc/app.h"
#include "velm/mfc/menu.h"

#include <memory>
#include <unordered_map>

namespace velm::mfc {

struct ThreadState {
    CWnd* creating = nullptr; // attached to the next window this thread creates
    MSG current{};            // the message the innermost window procedure handles
    CWinThread* thread = nullptr;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temp_windows;
    std::unordered_map<HDC, std::unique_ptr<CDC>> temp_dcs;
    std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> temp_objects;
    std::unordered_map<HMENU, std::unique_ptr<CMenu>> temp_menus;
};

ThreadState& thread_state();

// The permanent map: windows with an attached object, from any thread.
void map_window(HWND hwnd, CWnd* wnd);
void unmap_window(HWND hwnd);
CWnd* mapped_window(HWND hwnd);

// Sets `current` for the duration of one window-procedure call.
class CurrentMessage {
public:
    CurrentMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    ~CurrentMessage();
    CurrentMessage(const CurrentMessage&) = delete;
    CurrentMessage& operator=(const CurrentMessage&) = delete;

private:
    MSG saved_;
};

// Attaches the window this thread is creating to its pending object (the create observer).
void attach_pending(HWND hwnd);

} // namespace velm::mfc
