// CreateWindowExW, DestroyWindow and the window procedure helpers. Windows have no visible
// surface: a GUI toolkit will provide one later.
#include "window_table.h"

#include "handleapi.h"
#include "message_queue.h"
#include "processthreadsapi.h"

namespace velm::win32::user {
namespace {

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
    window->parent = r.parent;
    window->menu = r.menu;
    window->proc = window_class->info.lpfnWndProc;
    window->style = r.style;
    window->ex_style = r.ex_style;
    window->extra.resize(static_cast<size_t>(window_class->info.cbWndExtra));
    return insert_window(std::move(window), lock);
}

// WM_NCDESTROY, then the handle stops naming anything and the queue forgets the window.
void finish_destroy(HWND hwnd) {
    call_window_proc(hwnd, WM_NCDESTROY, 0, 0);
    auto lock = lock_user();
    auto window = find_window(hwnd, lock);
    if (!window)
        return;
    erase_window(hwnd, lock);
    if (auto queue = find_queue(window->thread_id, lock))
        purge_window(*queue, hwnd, lock);
}

void destroy_children(HWND parent) {
    std::vector<HWND> children;
    {
        auto lock = lock_user();
        for (HWND child : children_of(parent, lock))
            if (find_window(child, lock)->thread_id == current_thread_id())
                children.push_back(child);
    }
    for (HWND child : children)
        DestroyWindow(child);
}

} // namespace
} // namespace velm::win32::user

using namespace velm::win32::user;

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                            HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    HWND hwnd = add_window({dwExStyle, lpClassName, dwStyle, hWndParent, hMenu, hInstance});
    if (!hwnd)
        return nullptr;
    CREATESTRUCTW cs{lpParam, hInstance, hMenu,         hWndParent,   nHeight,     nWidth,
                     Y,       X,         LONG(dwStyle), lpWindowName, lpClassName, dwExStyle};
    auto params = reinterpret_cast<LPARAM>(&cs);
    if (!call_window_proc(hwnd, WM_NCCREATE, 0, params)) {
        finish_destroy(hwnd);
        return nullptr;
    }
    if (call_window_proc(hwnd, WM_CREATE, 0, params) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    {
        auto lock = lock_user();
        auto window = find_own_window(hWnd, ERROR_ACCESS_DENIED, lock);
        if (!window)
            return FALSE;
        if (window->destroying)
            return TRUE; // called again from its own WM_DESTROY
        window->destroying = true;
    }
    call_window_proc(hWnd, WM_DESTROY, 0, 0);
    destroy_children(hWnd);
    finish_destroy(hWnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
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
    if (lpdwProcessId)
        *lpdwProcessId = GetCurrentProcessId();
    return thread_id;
}

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM, LPARAM) {
    switch (Msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    default:
        return 0;
    }
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam) {
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}
