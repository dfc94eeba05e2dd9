// Timer queues and their timers as handle-table entries. A deleted timer leaves the handle
// table at once; the object, with its callback and parameter, lives on in every callback
// still queued or running, so a callback that outlasts its deletion never sees freed state.
#include "thread_pool.h"
#include "timer_scheduler.h"

#include "velm/win32/sync.h"

#include "handleapi.h"
#include "threadpoollegacyapiset.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace velm::win32::timers {
namespace {

// Keeps a fired one-shot timer listed until someone deletes it. Being on the list is what lets
// DeleteTimerQueueTimer accept a timer, so taking it off, under the lock, decides which caller
// deletes it.
class TimerQueue : public Object {
public:
    std::mutex lock;
    std::vector<std::shared_ptr<QueueTimer>> timers; // guarded by lock
};

TimerQueue& default_queue() {
    static auto* queue = new TimerQueue;
    return *queue;
}

std::shared_ptr<TimerQueue> resolve_queue(HANDLE handle) {
    // A null handle means the default queue. The pointer has no control block yet is not null, so
    // it passes the callers' `!queue` test and releasing it destroys nothing.
    if (!handle)
        return {std::shared_ptr<TimerQueue>{}, &default_queue()}; // non-owning
    auto queue = lookup_handle_as<TimerQueue>(handle);
    if (!queue)
        SetLastError(ERROR_INVALID_HANDLE);
    return queue;
}

// Ends the deletion of cancelled timers as `completion` asks; see DeleteTimerQueueTimer.
BOOL finish_deletion(std::vector<std::shared_ptr<QueueTimer>> timers, HANDLE completion) {
    // Cancelling comes first: a callback still queued then returns without calling user code, so
    // only callbacks already running need waiting for.
    bool running = cancel(timers);
    // Blocks until running callbacks return. A callback that deletes its own timer this way does
    // not deadlock, as wait_finished leaves out the one on the calling thread.
    if (completion == INVALID_HANDLE_VALUE) {
        wait_finished(timers);
        return TRUE;
    }
    if (completion) {
        auto event = lookup_handle_as<Event>(completion);
        if (!running) {
            if (event)
                event->set();
        } else if (event) {
            // The wait moves to a pool thread so that the caller returns at once. The lambda owns
            // the timers and the event, so closing the event's handle meanwhile does not destroy
            // the event.
            pool::submit([timers = std::move(timers), event] {
                wait_finished(timers);
                event->set();
            });
        }
    }
    // FALSE with ERROR_IO_PENDING still means the timers are deleted; it only reports that a
    // callback had not returned when they were cancelled.
    if (running) {
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    return TRUE;
}

} // namespace
} // namespace velm::win32::timers

using namespace velm::win32;
using namespace velm::win32::timers;

HANDLE WINAPI CreateTimerQueue(void) {
    return insert_handle(std::make_shared<TimerQueue>());
}

BOOL WINAPI CreateTimerQueueTimer(PHANDLE phNewTimer, HANDLE TimerQueue,
                                  WAITORTIMERCALLBACK Callback, PVOID Parameter, DWORD DueTime,
                                  DWORD Period, ULONG Flags) {
    if (!phNewTimer || !Callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto queue = resolve_queue(TimerQueue);
    if (!queue)
        return FALSE;
    // The once-only flag overrides the period: Period 500 with WT_EXECUTEONLYONCE is stored as 0,
    // a one-shot timer.
    auto timer = std::make_shared<QueueTimer>(Callback, Parameter,
                                              (Flags & WT_EXECUTEONLYONCE) ? 0 : Period);
    timer->handle = insert_handle(timer);
    if (!timer->handle)
        return FALSE;
    {
        std::lock_guard guard(queue->lock);
        queue->timers.push_back(timer);
    }
    *phNewTimer = timer->handle;
    // Scheduling comes last because a due time of 0 can start the callback before this returns. By
    // then the handle is written to `*phNewTimer` and the timer is listed, so the callback can
    // already delete it.
    schedule(timer, DueTime);
    return TRUE;
}

BOOL WINAPI DeleteTimerQueueTimer(HANDLE TimerQueue, HANDLE Timer, HANDLE CompletionEvent) {
    auto queue = resolve_queue(TimerQueue);
    if (!queue)
        return FALSE;
    auto timer = lookup_handle_as<QueueTimer>(Timer);
    {
        // Search and removal share one lock hold, so of two threads deleting the same timer one
        // succeeds and the other gets ERROR_INVALID_PARAMETER. A timer of another queue fails the
        // same way.
        std::lock_guard guard(queue->lock);
        if (!timer ||
            std::find(queue->timers.begin(), queue->timers.end(), timer) == queue->timers.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::erase(queue->timers, timer);
    }
    remove_handle(Timer);
    return finish_deletion({timer}, CompletionEvent);
}

BOOL WINAPI DeleteTimerQueueEx(HANDLE TimerQueue, HANDLE CompletionEvent) {
    // The default queue cannot be deleted: a null handle ends in ERROR_INVALID_HANDLE here instead
    // of going through resolve_queue.
    auto queue = TimerQueue ? lookup_handle_as<timers::TimerQueue>(TimerQueue) : nullptr;
    if (!queue) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::vector<std::shared_ptr<QueueTimer>> timers;
    {
        std::lock_guard guard(queue->lock);
        // Taking the whole list at once leaves nothing for a concurrent DeleteTimerQueueTimer to
        // find, so no timer is deleted twice.
        timers.swap(queue->timers);
    }
    remove_handle(TimerQueue);
    for (const auto& timer : timers)
        remove_handle(timer->handle);
    return finish_deletion(std::move(timers), CompletionEvent);
}

BOOL WINAPI DeleteTimerQueue(HANDLE TimerQueue) {
    return DeleteTimerQueueEx(TimerQueue, nullptr);
}
