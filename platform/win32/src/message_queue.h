// Per-thread message queues: sent messages, posted messages, timers and the quit flag of one
// thread, created on the thread's first use of the windowing layer and removed when it ends.
#pragma once

#include "user32_lock.h"
#include "velm/win32/messages.h"
#include "winuser.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <vector>

namespace velm::win32::user {

struct ThreadQueue;

// A message sent to a window of another thread; it runs on that thread. `sender` is null for
// notifications, which nobody waits for; `payload` keeps lParam's data alive until then.
struct SentMessage {
    enum class State { queued, running, done };
    HWND hwnd{};
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    std::shared_ptr<void> payload;
    std::shared_ptr<ThreadQueue> sender;
    State state = State::queued;
    bool delivered = false; // false when the window or its thread went away first
    LRESULT result = 0;
};

struct Timer {
    HWND hwnd{};
    UINT_PTR id = 0;
    UINT interval_ms = 0;
    Clock::time_point due;
    TIMERPROC proc{};
};

// Fields are guarded by the user lock.
struct ThreadQueue {
    explicit ThreadQueue(DWORD id) : thread_id(id) {}

    const DWORD thread_id;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<MSG> posted;
    std::vector<Timer> timers;
    bool quit_posted = false;
    int quit_code = 0;
    DWORD wake_bits = 0;  // QS_ bits of input that arrived since the last Get/PeekMessage
    bool waiting = false; // blocked in a message wait
    Clock::time_point last_checked = Clock::now();
    std::shared_ptr<const QueueObserver> observer;
    HANDLE wake_event{}; // created by the first MsgWaitForMultipleObjects
    std::condition_variable wakeup;
};

using QueuePtr = std::shared_ptr<ThreadQueue>;

// The calling thread's queue, created on first use. Caller holds the user lock.
QueuePtr current_queue(const UserLock& held);
// The queue of a thread, or null when it has none.
QueuePtr find_queue(DWORD thread_id, const UserLock& held);

// Wakes the queue's thread and tells its observer; call without the user lock.
void notify_queue(const QueuePtr& queue);

// Marks input of kind `bits` as arrived; the caller then calls notify_queue without the lock.
inline void mark_input(ThreadQueue& queue, DWORD bits) {
    queue.wake_bits |= bits;
}

// Runs every message other threads sent to the calling thread, including those that arrive
// while it does. Takes and releases the lock in `lock`, which is held on entry and on return.
void process_sent_messages(const QueuePtr& queue, UserLock& lock);

// Ends a sent message: records the result and wakes its sender. Caller holds the user lock.
void complete_sent(SentMessage& message, LRESULT result, bool delivered);

// Drops what the queue holds for a window that is being destroyed.
void purge_window(ThreadQueue& queue, HWND hwnd, const UserLock& held);

// Waits on the queue's condition once, until notified or `deadline`.
void wait_once(ThreadQueue& queue, UserLock& lock, Clock::time_point deadline);

} // namespace velm::win32::user
