// The registry of per-thread queues, their wake-ups, and the end of a thread's queue.
#include "message_queue.h"

#include "handleapi.h"
#include "synchapi.h"
#include "timer.h"
#include "velm/win32/threads.h"
#include "window_table.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace velm::win32::user {
namespace {

// Keeps one queue per thread in a map under the user lock and carries sent messages to the thread
// that owns the window. current_queue creates a queue on first use and arranges its removal at
// thread exit, while find_queue only looks. The owning thread runs sent messages in
// process_sent_messages, which answers through complete_sent, and sleeps in wait_once until it is
// notified or a deadline passes. Functions that receive a UserLock need it held; notify_queue
// takes it itself and is called without it.
std::unordered_map<DWORD, QueuePtr>& queues() {
    static auto* q = new std::unordered_map<DWORD, QueuePtr>;
    return *q;
}

// A thread that ends takes its queue and its windows with it; their procedures are not called,
// and senders still waiting on its windows get their answer (0) at once. This runs before a
// CreateThread handle is signalled, so a thread's windows are gone once a wait on it returns.
void end_thread_queue(DWORD thread_id) {
    HANDLE event{};
    {
        auto lock = lock_user();
        auto it = queues().find(thread_id);
        if (it == queues().end())
            return;
        QueuePtr queue = std::move(it->second);
        queues().erase(it);
        for (HWND hwnd : windows_of_thread(thread_id, lock))
            erase_window(hwnd, lock);
        for (auto& message : queue->sent)
            complete_sent(*message, 0, false);
        // Others may still hold a reference to the queue, so it is emptied here rather than left
        // to its destructor.
        queue->sent.clear();
        queue->posted.clear();
        queue->timers.clear();
        // Taken out under the lock so later notifications no longer see the event, then closed
        // outside it.
        event = std::exchange(queue->wake_event, nullptr);
    }
    if (event)
        CloseHandle(event);
}

void end_queues_at_thread_exit() {
    // The static's initialiser runs once per process, so the hook is registered once however many
    // queues are created.
    [[maybe_unused]] static const uint64_t action = on_thread_exit(end_thread_queue);
}

} // namespace

QueuePtr current_queue(const UserLock&) {
    DWORD thread_id = current_thread_id();
    auto& queue = queues()[thread_id];
    if (!queue) {
        queue = std::make_shared<ThreadQueue>(thread_id);
        end_queues_at_thread_exit();
    }
    return queue;
}

QueuePtr find_queue(DWORD thread_id, const UserLock&) {
    auto it = queues().find(thread_id);
    return it == queues().end() ? nullptr : it->second;
}

// Observer and event are copied under the lock and used after it, so the observer can call
// functions that take the lock. The shared copy keeps the callable alive if it is replaced
// meanwhile.
void notify_queue(const QueuePtr& queue) {
    queue->wakeup.notify_all();
    std::shared_ptr<const QueueObserver> observer;
    HANDLE event{};
    {
        auto lock = lock_user();
        observer = queue->observer;
        event = queue->wake_event;
    }
    if (event)
        SetEvent(event);
    if (observer && *observer)
        (*observer)();
}

// Call with the user lock held. `delivered` separates a procedure that returned 0 from a message
// that never ran; `sender` may be null, and then nobody is woken.
void complete_sent(SentMessage& message, LRESULT result, bool delivered) {
    message.result = result;
    message.delivered = delivered;
    message.state = SentMessage::State::done;
    message.payload.reset();
    if (message.sender)
        message.sender->wakeup.notify_all();
}

void process_sent_messages(const QueuePtr& queue, UserLock& lock) {
    while (!queue->sent.empty()) {
        auto message = std::move(queue->sent.front());
        // Removed before it runs, so a procedure that pumps messages itself does not run it a
        // second time, and purge_window does not answer it early.
        queue->sent.pop_front();
        auto window = find_window(message->hwnd, lock);
        // The window may have gone since the send; answering at once keeps the sender from waiting
        // forever.
        if (!window || window->thread_id != queue->thread_id || !window->proc) {
            complete_sent(*message, 0, false);
            continue;
        }
        message->state = SentMessage::State::running;
        WNDPROC proc = window->proc;
        // The procedure may call any window function, so it runs unlocked. The queue can change
        // meanwhile, which is why each pass starts again from its front.
        lock.unlock();
        LRESULT result = proc(message->hwnd, message->message, message->wparam, message->lparam);
        lock.lock();
        complete_sent(*message, result, true);
    }
}

// Sent messages are answered before they are dropped, so their senders stop waiting.
void purge_window(ThreadQueue& queue, HWND hwnd, const UserLock&) {
    std::erase_if(queue.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(queue.sent, [&](const std::shared_ptr<SentMessage>& m) {
        if (m->hwnd != hwnd)
            return false;
        complete_sent(*m, 0, false);
        return true;
    });
    kill_window_timers(queue, hwnd);
}

// Returns on any wake-up, including a spurious one, so the caller must check its condition again
// in a loop.
void wait_once(ThreadQueue& queue, UserLock& lock, Clock::time_point deadline) {
    queue.waiting = true;
    // No deadline uses a plain wait, as time_point::max() can overflow inside a timed wait.
    if (deadline == Clock::time_point::max())
        queue.wakeup.wait(lock);
    else
        queue.wakeup.wait_until(lock, deadline);
    queue.waiting = false;
    queue.last_checked = Clock::now();
}

} // namespace velm::win32::user

namespace velm::win32 {

// Affects only the calling thread's queue, creating it if needed; an empty observer removes the
// current one.
void set_queue_observer(QueueObserver observer) {
    auto lock = user::lock_user();
    auto queue = user::current_queue(lock);
    if (observer)
        queue->observer = std::make_shared<const QueueObserver>(std::move(observer));
    else
        queue->observer.reset();
}

} // namespace velm::win32
