// Modal dialogs: the owner is disabled while a nested loop runs the dialog (posts, timers and
// input keep flowing, keys go through IsDialogMessageW), until EndDialog.
#include "dialog_state.h"

#include "modal_window.h"

namespace velm::ui {
namespace {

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
    if (!state->ended)
        run_modal_window(dialog, owner, [&] { return state->ended; });
    INT_PTR result = state->ended ? state->result : -1;
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

} // namespace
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
