// Parents, owners, control ids and window text.
#include "window_table.h"

#include "handleapi.h"
#include "velm/win32/window_hooks.h"

#include <algorithm>

namespace velm::win32::user {
namespace {

// Sets the last error for an unknown handle, so callers just return their own empty value.
std::shared_ptr<Window> find_or_fail(HWND hwnd, const UserLock& lock) {
    auto window = find_window(hwnd, lock);
    if (!window)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

} // namespace
} // namespace velm::win32::user

using namespace velm::win32::user;

HWND WINAPI GetParent(HWND hWnd) {
    auto lock = lock_user();
    auto window = find_or_fail(hWnd, lock);
    if (!window)
        return nullptr;
    // The style decides which field counts: a child reports its parent, a popup its owner, and
    // other windows report null even if they have an owner. A message-only parent is hidden as
    // null.
    if (window->style & WS_CHILD)
        return window->parent == HWND_MESSAGE ? nullptr : window->parent;
    return (window->style & WS_POPUP) ? window->owner : nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    auto lock = lock_user();
    auto window = find_or_fail(hWnd, lock);
    if (!window)
        return nullptr;
    switch (uCmd) {
    case GW_OWNER:
        return window->owner;
    case GW_CHILD: {
        // children_of returns the siblings top first, so the front is the topmost child.
        auto children = children_of(hWnd, lock);
        return children.empty() ? nullptr : children.front();
    }
    case GW_HWNDFIRST:
    case GW_HWNDLAST: {
        // The list holds at least the window itself, since it is in the table with this parent, so
        // front() and back() have something to return.
        auto siblings = children_of(window->parent, lock);
        return uCmd == GW_HWNDFIRST ? siblings.front() : siblings.back();
    }
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        auto siblings = children_of(window->parent, lock);
        // The search always succeeds for the same reason, and the bounds tests below turn the step
        // past either end into null.
        auto it = std::ranges::find(siblings, hWnd);
        if (uCmd == GW_HWNDNEXT)
            return it + 1 < siblings.end() ? *(it + 1) : nullptr;
        return it > siblings.begin() ? *(it - 1) : nullptr;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
    auto lock = lock_user();
    auto window = find_or_fail(hwnd, lock);
    if (!window)
        return nullptr;
    if (gaFlags == GA_PARENT)
        return (window->style & WS_CHILD) ? window->parent : nullptr;
    // Climbs through child windows and stops at the first one without WS_CHILD, or just below the
    // message-only parent.
    while ((window->style & WS_CHILD) && window->parent && window->parent != HWND_MESSAGE)
        window = find_window(window->parent, lock);
    // GA_ROOTOWNER goes on from that root along the owner chain; other flags stop at the root.
    while (gaFlags == GA_ROOTOWNER && window->owner)
        window = find_window(window->owner, lock);
    return window->handle;
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
    auto lock = lock_user();
    // Compares the parent at each level, so grandchildren count but a window is not its own child.
    // The climb ends at the first window without WS_CHILD, and an unknown handle gives FALSE
    // without setting an error.
    for (auto w = find_window(hWnd, lock); w && (w->style & WS_CHILD);
         w = find_window(w->parent, lock))
        if (w->parent == hWndParent)
            return TRUE;
    return FALSE;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    auto lock = lock_user();
    auto window = find_or_fail(hWnd, lock);
    if (!window || !(window->style & WS_CHILD))
        return 0;
    // For a child window the `menu` field holds the control id, not a menu.
    return int(reinterpret_cast<INT_PTR>(window->menu));
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    auto lock = lock_user();
    if (!find_or_fail(hDlg, lock))
        return nullptr;
    // Looks at direct children only; if several share the id, the one nearest the top is returned.
    if (HWND child = child_with_id(hDlg, nIDDlgItem, lock))
        return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The user lock is not held here, because the message may run the window's procedure, which
    // can call back into these functions.
    return BOOL(SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    // Emptied first, so the caller has a terminated string even when the handle is unknown or the
    // procedure writes nothing.
    if (lpString && nMaxCount > 0)
        lpString[0] = 0;
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Comes after the handle test, so a bad handle is reported even when there is no buffer.
    if (!lpString || nMaxCount <= 0)
        return 0;
    return int(
        SendMessageW(hWnd, WM_GETTEXT, WPARAM(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthW(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

bool velm::win32::restack_window(HWND hwnd, HWND insert_after) {
    auto lock = lock_user();
    return restack(hwnd, insert_after, lock);
}
