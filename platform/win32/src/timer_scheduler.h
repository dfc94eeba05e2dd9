// The clock and the scheduler behind the timer queues. A due timer's callback runs as a pool
// work item, so the callbacks of a timer may overlap. A timer the clock passed several due times
// of starts one callback (a stalled process does not flood the pool).
#pragma once

#include "velm/win32/object.h"

#include "threadpoollegacyapiset.h"

#include <cstdint>
#include <memory>
#include <span>

namespace velm::win32::timers {

class QueueTimer : public Object {
public:
    QueueTimer(WAITORTIMERCALLBACK callback, PVOID parameter, DWORD period)
        : callback(callback), parameter(parameter), period(period) {}

    const WAITORTIMERCALLBACK callback;
    const PVOID parameter;
    const DWORD period;      // 0: one-shot
    HANDLE handle = nullptr; // set once, before the timer is scheduled

    // The rest is guarded by the scheduler's lock.
    uint64_t due = 0;
    bool deleted = false;
    int queued = 0;  // callbacks handed to the pool and not yet started
    int running = 0; // callbacks started and not yet returned
};

// Schedules `timer` first `due_ms` from now; a due time of 0 starts its callback at once.
void schedule(const std::shared_ptr<QueueTimer>& timer, DWORD due_ms);

// Stops the timers: callbacks not yet started never run. Returns whether a callback of one of
// them still runs (the caller's own included).
bool cancel(std::span<const std::shared_ptr<QueueTimer>> timers);
// Waits until no callback of the cancelled timers runs, except one on the calling thread.
void wait_finished(std::span<const std::shared_ptr<QueueTimer>> timers);

} // namespace velm::win32::timers
