// SetTimer and KillTimer. Timers live in the queue of the thread that owns their window (the
// calling thread for thread timers) and never queue messages: WM_TIMER is made when retrieved.
#include "timer.h"

#include "handleapi.h"
#include "window_table.h"

#include <algorithm>

namespace velm::win32::user {
namespace {

constexpr UINT_PTR kFirstThreadTimerId = 0x7FF0;

// One counter for the whole process; SetTimer holds the user lock while it is advanced.
UINT_PTR& next_thread_timer_id() {
    static UINT_PTR next = kFirstThreadTimerId;
    return next;
}

// Brings very short and very long intervals into the allowed range: an interval of 0 becomes 10
// ms.
std::chrono::milliseconds clamp_interval(UINT ms) {
    return std::chrono::milliseconds(std::clamp<UINT>(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
}

// The pointer leads into queue.timers, so adding or erasing a timer may invalidate it. Thread
// timers are found with a null hwnd.
Timer* find_timer(ThreadQueue& queue, HWND hwnd, UINT_PTR id) {
    auto it = std::ranges::find_if(queue.timers,
                                   [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return it == queue.timers.end() ? nullptr : &*it;
}

UINT_PTR new_thread_timer_id(ThreadQueue& queue) {
    UINT_PTR id;
    // Skips 0, which SetTimer returns for failure, and ids still in use by this thread's timers
    // after the counter has wrapped.
    do {
        id = next_thread_timer_id()++;
        if (id == 0)
            id = next_thread_timer_id()++;
    } while (find_timer(queue, nullptr, id));
    return id;
}

// The queue that holds the timers of `hwnd` (the calling thread's for a thread timer).
QueuePtr timer_queue(HWND hwnd, const UserLock& lock) {
    if (!hwnd)
        return current_queue(lock);
    auto window = find_window(hwnd, lock);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The window may belong to another thread, in which case the timer goes to that thread's
    // queue. Callers must check for null.
    return find_queue(window->thread_id, lock);
}

bool is_due(const Timer& t, const MessageFilter& filter, Clock::time_point now) {
    return t.due <= now && filter.matches(t.hwnd, WM_TIMER);
}

} // namespace

// The result may already lie in the past, when a timer is due but not yet retrieved; nullopt means
// no timer passes the filter.
std::optional<Clock::time_point> next_timer_due(const ThreadQueue& queue,
                                                const MessageFilter& filter) {
    std::optional<Clock::time_point> next;
    for (const Timer& t : queue.timers)
        if (filter.matches(t.hwnd, WM_TIMER) && (!next || t.due < *next))
            next = t.due;
    return next;
}

bool take_due_timer(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG* out) {
    auto now = Clock::now();
    Timer* due = nullptr;
    // Picks the timer that has been due longest; on a tie, the one earlier in the list wins.
    for (Timer& t : queue.timers)
        if (is_due(t, filter, now) && (!due || t.due < due->due))
            due = &t;
    if (!due)
        return false;
    *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), tick_now(), {}};
    // The next period counts from now rather than from the old due time, which drops missed
    // periods: a 100 ms timer due at 1000 and taken at 1350 is next due at 1450. Without remove
    // the timer stays due and is found again.
    if (remove)
        due->due = now + clamp_interval(due->interval_ms);
    return true;
}

// Comparing the procedure too means that a WM_TIMER message no longer matches once its timer was
// killed or set again with another procedure.
bool timer_has_proc(const ThreadQueue& queue, HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    return std::ranges::any_of(queue.timers, [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == id && t.proc == proc;
    });
}

// Thread timers have a null hwnd, so passing null would remove those.
void kill_window_timers(ThreadQueue& queue, HWND hwnd) {
    std::erase_if(queue.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

} // namespace velm::win32::user

using namespace velm::win32::user;

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    QueuePtr queue;
    UINT_PTR id = nIDEvent;
    {
        auto lock = lock_user();
        queue = timer_queue(hWnd, lock);
        if (!queue)
            return 0;
        // A thread timer keeps the caller's id only if it names an existing one to replace.
        // Otherwise a new id is assigned, and the caller must use the returned value for
        // KillTimer.
        if (!hWnd && (id == 0 || !find_timer(*queue, nullptr, id)))
            id = new_thread_timer_id(*queue);
        Timer timer{hWnd, id, uElapse, Clock::now() + clamp_interval(uElapse), lpTimerFunc};
        // Setting an existing timer again replaces its interval and procedure and restarts its
        // period.
        if (Timer* existing = find_timer(*queue, hWnd, id))
            *existing = timer;
        else
            queue->timers.push_back(timer);
    }
    // Called after the lock's scope has closed. The queue may be that of another thread, whose
    // next due time may just have changed.
    notify_queue(queue);
    // A window timer may have id 0, but returning 0 would mean failure, so 1 is returned; the
    // timer stays stored under 0.
    return id != 0 ? id : 1;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto lock = lock_user();
    QueuePtr queue = timer_queue(hWnd, lock);
    if (!queue)
        return FALSE;
    Timer* timer = find_timer(*queue, hWnd, uIDEvent);
    if (!timer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Turns the pointer from find_timer back into an iterator through its index in the contiguous
    // storage.
    queue->timers.erase(queue->timers.begin() + (timer - queue->timers.data()));
    return TRUE;
}

namespace velm::win32 {

DWORD next_timer_timeout() {
    auto lock = user::lock_user();
    auto queue = user::current_queue(lock);
    auto due = user::next_timer_due(*queue, user::MessageFilter(nullptr, 0, 0));
    // With no timer set, the farthest time point takes the place of a due time.
    return user::milliseconds_until(due.value_or(user::Clock::time_point::max()));
}

} // namespace velm::win32
