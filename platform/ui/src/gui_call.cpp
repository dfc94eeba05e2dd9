/*
 * Hands a callable to the GUI thread as the lParam of a private message sent to a message-only
 * window. create_invoker makes that window, call_on_gui_thread runs the callable in place or sends
 * it there, and destroy_invoker clears the handle, after which calls from other threads fail.
 */
#include "gui_call.h"

#include "velm/ui/gui_thread.h"

#include <atomic>

namespace velm::ui {
namespace {

constexpr UINT kInvoke = WM_USER + 1;
constexpr LPCWSTR kInvokerClass = u"VelmUiInvoker";
std::atomic<HWND> invoker{nullptr};

LRESULT CALLBACK invoker_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == kInvoke)
        return (*reinterpret_cast<const std::function<LRESULT()>*>(lparam))();
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace

LRESULT call_on_gui_thread(const std::function<LRESULT()>& op) {
    if (GuiThread::is_gui_thread())
        return op();
    if (!invoker) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // SendMessageW returns only after invoker_proc has run `op`, so the address of the caller's
    // object stays valid throughout.
    return SendMessageW(invoker, kInvoke, 0, reinterpret_cast<LPARAM>(&op));
}

void create_invoker() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = invoker_proc;
    wc.lpszClassName = kInvokerClass;
    RegisterClassExW(&wc);
    invoker = CreateWindowExW(0, kInvokerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
}

void destroy_invoker() {
    DestroyWindow(invoker);
    invoker = nullptr;
    UnregisterClassW(kInvokerClass, nullptr);
}

} // namespace velm::ui
