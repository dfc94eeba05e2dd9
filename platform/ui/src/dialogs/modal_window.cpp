/*
 * Runs a window modally on the GUI thread, putting its key filter behind the one already installed
 * and restoring that one when the nested loop ends.
 */
#include "modal_window.h"

#include "velm/ui/gui_thread.h"
#include "velm/ui/modal_hook.h"

namespace velm::ui {
namespace {

std::function<void(HWND)>& modal_hook() {
    static std::function<void(HWND)> hook;
    return hook;
}

} // namespace

void set_modal_hook(std::function<void(HWND)> hook) {
    modal_hook() = std::move(hook);
}

void run_modal_hook(HWND dialog) {
    if (auto hook = modal_hook())
        hook(dialog);
}

void run_modal_window(HWND window, HWND owner, const std::function<bool()>& done) {
    // An owner that was already disabled stays so afterwards, since an outer modal window may rely
    // on it.
    bool disabled = owner && IsWindowEnabled(owner);
    if (disabled)
        EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOWNORMAL);
    auto* gui = GuiThread::current();
    auto outer = gui->pre_translate;
    gui->pre_translate = [outer, window](MSG& msg) {
        return (outer && outer(msg)) || IsDialogMessageW(window, &msg);
    };
    run_modal_hook(window);
    // The loop also ends when the window is destroyed without `done` turning true.
    run_modal_loop([&] { return done() || !IsWindow(window); });
    gui->pre_translate = outer;
    if (disabled)
        EnableWindow(owner, TRUE); // before the window goes, so activation returns to the owner
}

} // namespace velm::ui
