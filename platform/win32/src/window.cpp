// CreateWindowExW, DestroyWindow and the window procedure helpers. Windows have a visible
// surface only when a GUI toolkit installed its window hooks.
#include "window_table.h"
#include "window_hooks.h"

#include "handleapi.h"
#include "message_queue.h"
#include "processthreadsapi.h"

#include <algorithm>

namespace velm::win32::user {
namespace {

// A top-level window named with a parent belongs to that parent's top-level window.
HWND top_level_of(HWND hwnd, const UserLock& lock) {
    // Climbs parents until a window is not a child or has no real parent: from a button in a panel
    // in a frame it returns the frame. A handle missing from the table, at the start or on the way
    // up, gives null.
    for (auto w = find_window(hwnd, lock); w; w = find_window(w->parent, lock))
        if (!(w->style & WS_CHILD) || !w->parent || w->parent == HWND_MESSAGE)
            return w->handle;
    return nullptr;
}

struct WindowRequest {
    DWORD ex_style;
    LPCWSTR class_name;
    DWORD style;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
};

// Enters the window in the table before its first message, as WM_NCCREATE already names it.
HWND add_window(const WindowRequest& r) {
    // One lock hold covers the class lookup, the parent check and the insertion, so the parent
    // cannot vanish in between.
    auto lock = lock_user();
    auto window_class = r.class_name ? find_class(r.class_name, r.instance, lock) : nullptr;
    if (!window_class) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (r.parent && r.parent != HWND_MESSAGE && !find_window(r.parent, lock)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    current_queue(lock);
    auto window = std::make_shared<Window>();
    window->window_class = window_class;
    window->thread_id = current_thread_id();
    window->instance = r.instance;
    // WS_CHILD or a message-only parent makes `hWndParent` the parent; otherwise it only names an
    // owner. A popup created with a button as its parent is owned by the frame around that button.
    if ((r.style & WS_CHILD) || r.parent == HWND_MESSAGE)
        window->parent = r.parent;
    else if (r.parent)
        window->owner = top_level_of(r.parent, lock);
    window->menu = r.menu;
    window->proc = window_class->info.lpfnWndProc;
    window->style = r.style;
    window->ex_style = r.ex_style;
    window->extra.resize(static_cast<size_t>(window_class->info.cbWndExtra));
    return insert_window(std::move(window), lock);
}

// WM_NCDESTROY, then the handle stops naming anything and the queue forgets the window.
void finish_destroy(HWND hwnd) {
    // The procedure and the hook run with the lock released and the handle still valid, so both
    // can still look the window up. That is also why it is searched for again afterwards.
    call_window_proc(hwnd, WM_NCDESTROY, 0, 0);
    if (auto hooks = window_hooks(); hooks->destroyed)
        hooks->destroyed(hwnd);
    auto lock = lock_user();
    auto window = find_window(hwnd, lock);
    if (!window)
        return;
    erase_window(hwnd, lock);
    if (auto queue = find_queue(window->thread_id, lock))
        purge_window(*queue, hwnd, lock);
}

// The children (or the owned windows) of `hwnd` that the calling thread may destroy.
std::vector<HWND> own_related(HWND hwnd, bool owned) {
    // Returns a copy of the handles so that the windows can be destroyed without the lock, while
    // the table changes. Windows of other threads are left out because DestroyWindow refuses them.
    auto lock = lock_user();
    std::vector<HWND> mine;
    for (HWND related : owned ? owned_by(hwnd, lock) : children_of(hwnd, lock))
        if (find_window(related, lock)->thread_id == current_thread_id())
            mine.push_back(related);
    return mine;
}

// Destroying one window may already have destroyed a later one in the list; DestroyWindow then
// returns FALSE, which is ignored here.
void destroy_all(const std::vector<HWND>& windows) {
    for (HWND hwnd : windows)
        DestroyWindow(hwnd);
}

// Returns true when the message is fully answered and false when DefWindowProcW should go on to
// the toolkit. Even then `*result` may be set, and it is used if the toolkit does not handle the
// message.
bool default_text(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    if (msg != WM_SETTEXT && msg != WM_GETTEXT && msg != WM_GETTEXTLENGTH)
        return false;
    auto lock = lock_user();
    auto window = find_window(hwnd, lock);
    if (!window) {
        *result = 0;
        return true;
    }
    auto& text = window->text;
    if (msg == WM_SETTEXT) {
        auto* value = reinterpret_cast<LPCWSTR>(lparam);
        text = value ? value : u"";
        *result = TRUE;
        return false; // the toolkit shows the new text too
    }
    if (msg == WM_GETTEXTLENGTH) {
        *result = LRESULT(text.size());
        return true;
    }
    auto* buffer = reinterpret_cast<LPWSTR>(lparam);
    // `wparam` counts the terminator: for "hello" and a size of 4 it copies "hel", adds the zero
    // and returns 3. A size of 0 is tested first, as `wparam - 1` would wrap, and writes nothing.
    size_t count = wparam && buffer ? std::min<size_t>(text.size(), wparam - 1) : 0;
    if (wparam && buffer) {
        text.copy(buffer, count);
        buffer[count] = 0;
    }
    *result = LRESULT(count);
    return true;
}

} // namespace
} // namespace velm::win32::user

using namespace velm::win32::user;

// Enters the window in the table, sets its text, tells the toolkit, then sends WM_NCCREATE and
// WM_CREATE. The lock is never held across a message or hook, so the window may be gone after any
// of them.
HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                            HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    HWND hwnd = add_window({dwExStyle, lpClassName, dwStyle, hWndParent, hMenu, hInstance});
    if (!hwnd)
        return nullptr;
    // The structure's order differs from the parameters': height comes before width and y before
    // x.
    CREATESTRUCTW cs{lpParam, hInstance, hMenu,         hWndParent,   nHeight,     nWidth,
                     Y,       X,         LONG(dwStyle), lpWindowName, lpClassName, dwExStyle};
    // Stored directly, without a WM_SETTEXT, so the text can already be read while WM_NCCREATE is
    // handled.
    if (lpWindowName && !IS_INTRESOURCE(lpWindowName)) { // an ordinal names a resource
        auto lock = lock_user();
        find_window(hwnd, lock)->text = lpWindowName;
    }
    if (auto hooks = window_hooks(); hooks->created)
        hooks->created(hwnd, cs);
    auto params = reinterpret_cast<LPARAM>(&cs);
    // A refusal here skips WM_DESTROY and sends only WM_NCDESTROY. A procedure that handles
    // WM_NCCREATE itself must return nonzero or creation fails.
    if (!call_window_proc(hwnd, WM_NCCREATE, 0, params)) {
        finish_destroy(hwnd);
        return nullptr;
    }
    // From here on the window counts as created, so -1 takes the full DestroyWindow path,
    // WM_DESTROY included.
    if (call_window_proc(hwnd, WM_CREATE, 0, params) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (auto hooks = window_hooks(); hooks->after_create && IsWindow(hwnd))
        hooks->after_create(hwnd);
    // A handler or hook may have destroyed the window in the meantime, so the caller gets null
    // rather than a dead handle.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    {
        auto lock = lock_user();
        // Only the creating thread may destroy a window. The block ends before any message goes
        // out, because the procedures take this lock themselves.
        auto window = find_own_window(hWnd, ERROR_ACCESS_DENIED, lock);
        if (!window)
            return FALSE;
        if (window->destroying)
            return TRUE; // called again from its own WM_DESTROY
        window->destroying = true;
    }
    // Owned windows go before WM_DESTROY and children after it, so the procedure can still reach
    // its children while handling that message. WM_NCDESTROY comes last, when the children are
    // gone.
    destroy_all(own_related(hWnd, true));
    call_window_proc(hWnd, WM_DESTROY, 0, 0);
    destroy_all(own_related(hWnd, false));
    finish_destroy(hWnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
    // The answer holds only while the lock is held; another thread may destroy its window right
    // after this returns.
    auto lock = lock_user();
    return find_window(hWnd, lock) != nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    DWORD thread_id = 0;
    {
        auto lock = lock_user();
        auto window = find_window(hWnd, lock);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        thread_id = window->thread_id;
    }
    // Windows in this table belong to the current process, so its id serves for each. On failure
    // the output is left unwritten.
    if (lpdwProcessId)
        *lpdwProcessId = GetCurrentProcessId();
    return thread_id;
}

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    switch (Msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    default:
        // WM_GETTEXT and WM_GETTEXTLENGTH end here. WM_SETTEXT stores the text and goes on to the
        // toolkit with `result` already TRUE.
        if (default_text(hWnd, Msg, wParam, lParam, &result))
            return result;
        break;
    }
    LRESULT toolkit_result = 0;
    // The toolkit's result counts only if its hook says it handled the message. Otherwise `result`
    // stands: TRUE after a stored WM_SETTEXT, 0 for other messages, which lets WM_CREATE succeed.
    if (auto hooks = window_hooks(); hooks->default_proc)
        if (hooks->default_proc(hWnd, Msg, wParam, lParam, &toolkit_result))
            return toolkit_result;
    return result;
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam) {
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}
