// PostMessageW, PostThreadMessageW and PostQuitMessage.
#include "message_queue.h"

#include "handleapi.h"
#include "window_table.h"

namespace velm::win32::user {
namespace {

// As many posted messages as a queue holds before posting fails.
constexpr size_t kPostedLimit = 10000;

// Expects the lock held. On success it comes back released, because notify_queue takes the user
// lock itself; when the queue is full the caller's guard still holds it.
BOOL post_to(const QueuePtr& queue, UserLock& lock, const MSG& message) {
    if (queue->posted.size() >= kPostedLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    queue->posted.push_back(message);
    mark_input(*queue, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    lock.unlock();
    notify_queue(queue);
    return TRUE;
}

MSG make_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return MSG{hwnd, message, wparam, lparam, tick_now(), {}};
}

} // namespace
} // namespace velm::win32::user

using namespace velm::win32::user;

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto lock = lock_user();
    QueuePtr queue;
    if (!hWnd) {
        // A null window posts to the calling thread, whose queue is created here if it has none.
        queue = current_queue(lock);
    } else if (auto window = find_window(hWnd, lock)) {
        // An unknown window and an owner without a queue both leave `queue` null and share one
        // error.
        queue = find_queue(window->thread_id, lock);
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return post_to(queue, lock, make_message(hWnd, Msg, wParam, lParam));
}

BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto lock = lock_user();
    // Unlike current_queue, this creates nothing: a thread that has no queue yet cannot be posted
    // to.
    QueuePtr queue = find_queue(idThread, lock);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return post_to(queue, lock, make_message(nullptr, Msg, wParam, lParam));
}

void WINAPI PostQuitMessage(int nExitCode) {
    QueuePtr queue;
    {
        auto lock = lock_user();
        queue = current_queue(lock);
        // Quit is a flag, not a queued message, so the posted limit does not apply, and a second
        // call before retrieval just replaces the exit code.
        queue->quit_posted = true;
        queue->quit_code = nExitCode;
        mark_input(*queue, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    }
    notify_queue(queue);
}
