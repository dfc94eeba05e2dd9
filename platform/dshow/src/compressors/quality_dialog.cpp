/*
 * Shows a quality between 0 and 1 as a whole percentage in a modal dialog and converts the entry
 * back. The dialog works on a local copy, whose address travels through the init parameter into
 * the window's user data. The caller's value is replaced only when the dialog ends with OK.
 */
#include "quality_dialog.h"
#include "../resources/resource.h"

#include <cmath>

namespace velm::dshow {
namespace {

constexpr UINT kMaxPercent = 100;

INT_PTR CALLBACK quality_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
        const double quality = *reinterpret_cast<const double*>(lparam);
        // Rounds to a whole percent: 0.854 shows as 85, so OK without an edit stores 0.85.
        SetDlgItemInt(hwnd, IDC_QUALITY, UINT(std::lround(quality * kMaxPercent)), FALSE);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
    }
    if (LOWORD(wparam) != IDOK)
        return FALSE;
    BOOL read = FALSE;
    const UINT percent = GetDlgItemInt(hwnd, IDC_QUALITY, &read, FALSE);
    if (!read || percent > kMaxPercent) {
        SetFocus(GetDlgItem(hwnd, IDC_QUALITY)); // stays open until the value is one
        return TRUE;
    }
    *reinterpret_cast<double*>(GetWindowLongPtrW(hwnd, DWLP_USER)) = percent / double(kMaxPercent);
    EndDialog(hwnd, IDOK);
    return TRUE;
}

// Finds the module from the address of the dialog procedure, so the template is looked up where
// this code lives and not in the host program. The reference count stays unchanged, so there is
// nothing to free.
HINSTANCE this_module() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&quality_proc), &module);
    return module;
}

} // namespace

HRESULT show_quality_dialog(HWND parent, double* quality) {
    double value = *quality;
    const INT_PTR result = DialogBoxParamW(this_module(), MAKEINTRESOURCEW(IDD_QUALITY_CONFIG),
                                           parent, quality_proc, reinterpret_cast<LPARAM>(&value));
    if (result == IDOK)
        *quality = value;
    return result == IDOK ? S_OK : result == IDCANCEL ? S_FALSE : E_FAIL;
}

} // namespace velm::dshow
