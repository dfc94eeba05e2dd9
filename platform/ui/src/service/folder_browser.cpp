// SHBrowseForFolderW through the dialog service. The item list it returns holds the folder's
// path; a callback gets a window that takes BFFM_SETSELECTION as the initial folder.
#include "service_call.h"

#include <cstdlib>
#include <cstring>

namespace velm::ui {
namespace {

constexpr LPCWSTR kCallbackClass = u"VelmUiFolderBrowser";

// Takes the selection only as a string, which a nonzero `wparam` marks; other messages get the
// default handling. The user data must already point to the string that receives it.
LRESULT CALLBACK callback_window(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == BFFM_SETSELECTIONW && wparam && lparam) {
        auto* selection = reinterpret_cast<std::u16string*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        *selection = reinterpret_cast<LPCWSTR>(lparam);
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Lets the caller's callback choose the initial folder.
std::u16string initial_folder(const BROWSEINFOW& info) {
    // Filled in by `callback_window` through the window's user data. It outlives the window, which
    // is destroyed before the function returns.
    std::u16string selection;
    if (!info.lpfn)
        return selection;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = callback_window;
    wc.lpszClassName = kCallbackClass;
    // The result is ignored: the class stays registered after the first call, so later
    // registrations fail and the existing class is used.
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, kCallbackClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
    // Must come before the callback, which usually answers BFFM_INITIALIZED by sending the
    // selection at once.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&selection));
    // The callback runs on the calling thread, before the folder dialog opens.
    info.lpfn(window, BFFM_INITIALIZED, 0, info.lParam);
    DestroyWindow(window);
    return selection;
}

// One item: its size, the path's characters and their terminating zero; then the end mark.
PIDLIST_ABSOLUTE make_item_list(const std::u16string& path) {
    // For "/tmp" the item takes 2 + 5 * 2 = 12 bytes, and 14 are allocated. `calloc` has already
    // zeroed the last two, which form the end mark. The caller owns the list and releases it with
    // `ILFree`.
    size_t item = sizeof(USHORT) + (path.size() + 1) * sizeof(WCHAR);
    auto* bytes = static_cast<BYTE*>(std::calloc(1, item + sizeof(USHORT)));
    USHORT cb = USHORT(item);
    std::memcpy(bytes, &cb, sizeof(cb));
    std::memcpy(bytes + sizeof(USHORT), path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

} // namespace
} // namespace velm::ui

using namespace velm::ui;

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
    if (!lpbi)
        return nullptr;
    FolderRequest request{lpbi->hwndOwner, lpbi->lpszTitle ? lpbi->lpszTitle : u"",
                          initial_folder(*lpbi)};
    std::optional<std::u16string> chosen;
    run_service_call(lpbi->hwndOwner,
                     [&](DialogService& service) { chosen = service.folder(request); });
    // A cancelled dialog returns null and leaves the display name untouched.
    if (!chosen)
        return nullptr;
    if (lpbi->pszDisplayName) {
        std::u16string name = *chosen;
        // Trailing separators go first, so "/home/docs/" gives "docs". The last character is kept,
        // and a lone "/" then yields an empty name.
        while (name.size() > 1 && (name.back() == u'/' || name.back() == u'\\'))
            name.pop_back();
        // Without a separator `npos + 1` wraps to 0, which keeps the whole name.
        name = name.substr(name.find_last_of(u"/\\") + 1);
        size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::copy_n(name.begin(), n, lpbi->pszDisplayName);
        lpbi->pszDisplayName[n] = 0;
    }
    return make_item_list(*chosen);
}

// Reads the path back from the first item, as laid out by `make_item_list`.
BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
    if (!pidl || !pszPath)
        return FALSE;
    USHORT cb;
    std::memcpy(&cb, pidl, sizeof(cb));
    // The count includes the terminating zero: a size of 12 gives 5 characters for "/tmp". A size
    // of 2 or less has no path.
    size_t chars = cb > sizeof(USHORT) ? (cb - sizeof(USHORT)) / sizeof(WCHAR) : 0;
    // The output has no size argument and is taken to hold MAX_PATH characters. A longer path
    // fails with an empty string instead of being cut.
    if (chars == 0 || chars > MAX_PATH) {
        pszPath[0] = 0;
        return FALSE;
    }
    std::memcpy(pszPath, reinterpret_cast<const BYTE*>(pidl) + sizeof(USHORT),
                chars * sizeof(WCHAR));
    // Ends the string even if the item's last character wasn't zero.
    pszPath[chars - 1] = 0;
    return TRUE;
}

// Matches the `calloc` in `make_item_list`; null is allowed and does nothing.
void WINAPI ILFree(LPITEMIDLIST pidl) {
    std::free(pidl); // the task allocator's memory
}
