// Modal dialogs: the owner is disabled while a nested loop runs the dialog (posts, timers and
// input keep flowing, keys go through IsDialogMessageW), until EndDialog.
#include "dialog_state.h"

#include "velm/ui/gui_thread.h"
#include "velm/ui/modal_hook.h"

namespace velm::ui {
namespace {

std::function<void(HWND)>& modal_hook() {
    static std::function<void(HWND)> hook;
    return hook;
}

// The window a modal dialog disables: the top-level window of the parent.
HWND owner_of(HWND parent) {
    if (!parent)
        return nullptr;
    HWND root = GetAncestor(parent, GA_ROOT);
    return root ? root : parent;
}

INT_PTR run_modal(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc,
                  LPARAM param) {
    HWND owner = owner_of(parent);
    HWND dialog = create_dialog(instance, data, size, owner, proc, param, true);
    if (!dialog)
        return -1;
    auto state = dialog_state(dialog);
    bool disabled_owner = false;
    if (!state->ended) {
        if (owner && IsWindowEnabled(owner)) {
            EnableWindow(owner, FALSE);
            disabled_owner = true;
        }
        ShowWindow(dialog, SW_SHOWNORMAL);
        auto* gui = GuiThread::current();
        auto outer = gui->pre_translate;
        gui->pre_translate = [outer, dialog](MSG& msg) {
            return (outer && outer(msg)) || IsDialogMessageW(dialog, &msg);
        };
        run_modal_hook(dialog);
        run_modal_loop([&] { return state->ended || !IsWindow(dialog); });
        gui->pre_translate = outer;
    }
    if (disabled_owner)
        EnableWindow(owner, TRUE); // before the dialog goes, so activation returns to the owner
    INT_PTR result = state->ended ? state->result : -1;
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

} // namespace

void set_modal_hook(std::function<void(HWND)> hook) {
    modal_hook() = std::move(hook);
}

void run_modal_hook(HWND dialog) {
    if (auto hook = modal_hook())
        hook(dialog);
}

} // namespace velm::ui

using namespace velm::ui;

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    return run_modal(hInstance, hDialogTemplate, size_t(1) << 20, hWndParent, lpDialogFunc,
                     dwInitParam);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    size_t size = 0;
    const void* data = dialog_resource(hInstance, lpTemplateName, &size);
    if (!data)
        return -1;
    return run_modal(hInstance, data, size, hWndParent, lpDialogFunc, dwInitParam);
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    auto state = dialog_state(hDlg);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->result = nResult;
    state->ended = true;
    ShowWindow(hDlg, SW_HIDE);
    return TRUE;
}
