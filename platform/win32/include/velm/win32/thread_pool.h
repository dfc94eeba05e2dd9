// Test hooks of the thread pool and the timer queues.
#pragma once

#include "velm_basetypes.h"

namespace velm::win32 {

// On: timer queues stop following real time and move only by advance_timer_clock; off: they
// follow real time again. Either way the clock goes on from where it stood.
VELM_API void use_manual_timer_clock(bool manual);
// Moves the manual clock on by `ms` and starts, before returning, one callback for every timer
// that came due, in due order (one however many of its due times the clock passed).
VELM_API void advance_timer_clock(DWORD ms);

// Waits until no work item or timer callback is queued or running. False on time-out.
VELM_API bool wait_thread_pool_idle(DWORD timeout_ms);

} // namespace velm::win32
