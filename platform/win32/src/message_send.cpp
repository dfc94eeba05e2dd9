// SendMessageW and SendMessageTimeoutW. Across threads the message runs on the window's thread
// inside its message waits; meanwhile the sender runs the messages sent to its own windows, so
// two threads sending to each other do not deadlock.
#include "message_send.h"

#include "handleapi.h"
#include "message_queue.h"
#include "window_table.h"

#include <optional>

namespace velm::win32::user {
namespace {

// A thread that has not looked at its queue for this long is hung (SMTO_ABORTIFHUNG).
constexpr auto kHungAfter = std::chrono::seconds(5);

struct SendOptions {
    UINT flags = SMTO_NORMAL;
    Clock::time_point deadline = Clock::time_point::max();
};

bool is_hung(const ThreadQueue& queue) {
    return !queue.waiting && Clock::now() - queue.last_checked > kHungAfter;
}

std::shared_ptr<SentMessage> queue_sent(const QueuePtr& target, const MSG& m, QueuePtr sender,
                                        std::shared_ptr<void> payload) {
    auto message = std::make_shared<SentMessage>();
    message->hwnd = m.hwnd;
    message->message = m.message;
    message->wparam = m.wParam;
    message->lparam = m.lParam;
    message->sender = std::move(sender);
    message->payload = std::move(payload);
    target->sent.push_back(message);
    mark_input(*target, QS_SENDMESSAGE);
    return message;
}

// A message the receiver has not started is withdrawn: its lParam may point into the sender's
// stack. One already running completes into the shared record after the sender has gone.
void withdraw(const QueuePtr& target, const std::shared_ptr<SentMessage>& message) {
    if (message->state == SentMessage::State::queued)
        std::erase(target->sent, message);
}

bool await_reply(const QueuePtr& self, const QueuePtr& target,
                 const std::shared_ptr<SentMessage>& message, const SendOptions& options,
                 UserLock& lock) {
    while (message->state != SentMessage::State::done) {
        if (!(options.flags & SMTO_BLOCK) && !self->sent.empty()) {
            process_sent_messages(self, lock);
            continue;
        }
        if (Clock::now() >= options.deadline) {
            withdraw(target, message);
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        wait_once(*self, lock, options.deadline);
    }
    if (!message->delivered) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

bool send_message(const MSG& m, const SendOptions& options, LRESULT* result) {
    auto lock = lock_user();
    auto window = find_window(m.hwnd, lock);
    auto target = window ? find_queue(window->thread_id, lock) : nullptr;
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (window->thread_id == current_thread_id()) {
        lock.unlock();
        *result = call_window_proc(m.hwnd, m.message, m.wParam, m.lParam);
        return true;
    }
    if ((options.flags & SMTO_ABORTIFHUNG) && is_hung(*target)) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    auto self = current_queue(lock);
    auto message = queue_sent(target, m, self, nullptr);
    lock.unlock();
    notify_queue(target);
    lock.lock();
    if (!await_reply(self, target, message, options, lock))
        return false;
    *result = message->result;
    return true;
}

} // namespace

bool send_notification(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                       std::shared_ptr<void> payload) {
    auto lock = lock_user();
    auto window = find_window(hwnd, lock);
    auto target = window ? find_queue(window->thread_id, lock) : nullptr;
    if (!target)
        return false;
    if (window->thread_id == current_thread_id()) {
        lock.unlock();
        call_window_proc(hwnd, message, wparam, lparam);
        return true;
    }
    queue_sent(target, MSG{hwnd, message, wparam, lparam, 0, {}}, nullptr, std::move(payload));
    lock.unlock();
    notify_queue(target);
    return true;
}

} // namespace velm::win32::user

using namespace velm::win32::user;

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    send_message(MSG{hWnd, Msg, wParam, lParam, 0, {}}, SendOptions{}, &result);
    return result;
}

LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, PDWORD_PTR lpdwResult) {
    SendOptions options{fuFlags, Clock::now() + std::chrono::milliseconds(uTimeout)};
    LRESULT result = 0;
    if (!send_message(MSG{hWnd, Msg, wParam, lParam, 0, {}}, options, &result))
        return 0;
    if (lpdwResult)
        *lpdwResult = static_cast<DWORD_PTR>(result);
    return TRUE;
}
