// GetMessageW, PeekMessageW, DispatchMessageW, TranslateMessage. Order of retrieval: messages
// sent from other threads run first (they are never returned), then posted messages in FIFO
// order, then WM_TIMER of a due timer, then WM_QUIT once the queue holds nothing else.
#include "handleapi.h"
#include "message_filter.h"
#include "message_queue.h"
#include "timer.h"
#include "window_table.h"

#include <algorithm>

namespace velm::win32::user {
namespace {

bool take_posted(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG* out) {
    auto it = std::ranges::find_if(queue.posted,
                                   [&](const MSG& m) { return filter.matches(m.hwnd, m.message); });
    if (it == queue.posted.end())
        return false;
    *out = *it;
    if (remove)
        queue.posted.erase(it);
    return true;
}

// WM_QUIT passes every filter.
bool take_quit(ThreadQueue& queue, bool remove, MSG* out) {
    if (!queue.quit_posted)
        return false;
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, tick_now(), {}};
    if (remove)
        queue.quit_posted = false;
    return true;
}

bool take_message(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG* out) {
    return take_posted(queue, filter, remove, out) || take_due_timer(queue, filter, remove, out) ||
           take_quit(queue, remove, out);
}

// A window filter must name a window of the calling thread.
bool valid_filter(HWND hwnd, const UserLock& lock) {
    if (!hwnd || hwnd == reinterpret_cast<HWND>(-1))
        return true;
    return find_own_window(hwnd, ERROR_INVALID_WINDOW_HANDLE, lock) != nullptr;
}

QueuePtr begin_check(HWND hwnd, const UserLock& lock) {
    if (!valid_filter(hwnd, lock))
        return nullptr;
    auto queue = current_queue(lock);
    queue->wake_bits = 0;
    queue->last_checked = Clock::now();
    return queue;
}

LRESULT run_timer_proc(const MSG& m) {
    auto proc = reinterpret_cast<TIMERPROC>(m.lParam);
    {
        auto lock = lock_user();
        auto queue = find_queue(current_thread_id(), lock);
        // Only a procedure that a live timer of this thread names is called.
        if (!queue || !timer_has_proc(*queue, m.hwnd, m.wParam, proc))
            return 0;
    }
    proc(m.hwnd, WM_TIMER, m.wParam, tick_now());
    return 0;
}

WNDPROC dispatch_target(HWND hwnd) {
    auto lock = lock_user();
    auto window = find_own_window(hwnd, ERROR_WINDOW_OF_OTHER_THREAD, lock);
    return window ? window->proc : nullptr;
}

} // namespace
} // namespace velm::win32::user

using namespace velm::win32::user;

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    MessageFilter filter(hWnd, wMsgFilterMin, wMsgFilterMax);
    auto lock = lock_user();
    auto queue = begin_check(hWnd, lock);
    if (!queue)
        return -1;
    for (;;) {
        process_sent_messages(queue, lock);
        if (!valid_filter(hWnd, lock))
            return -1; // the filter window was destroyed meanwhile
        if (take_message(*queue, filter, true, lpMsg))
            return lpMsg->message != WM_QUIT;
        auto due = next_timer_due(*queue, filter);
        wait_once(*queue, lock, due.value_or(Clock::time_point::max()));
    }
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MessageFilter filter(hWnd, wMsgFilterMin, wMsgFilterMax);
    auto lock = lock_user();
    auto queue = begin_check(hWnd, lock);
    if (!queue)
        return FALSE;
    process_sent_messages(queue, lock);
    return take_message(*queue, filter, (wRemoveMsg & PM_REMOVE) != 0, lpMsg);
}

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpMsg->message == WM_TIMER && lpMsg->lParam)
        return run_timer_proc(*lpMsg);
    if (!lpMsg->hwnd)
        return 0; // thread messages have no procedure
    WNDPROC proc = dispatch_target(lpMsg->hwnd);
    return proc ? proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
}

BOOL WINAPI TranslateMessage(const MSG*) {
    return FALSE;
}
