// The one lock of the windowing layer: it guards the class, window, queue and timer tables.
// Window procedures, observers and waits on other objects always run with it released.
#pragma once

#include "velm_basetypes.h"

#include <chrono>
#include <mutex>

namespace velm::win32::user {

using UserLock = std::unique_lock<std::mutex>;
using Clock = std::chrono::steady_clock;

std::mutex& user_mutex();
inline UserLock lock_user() {
    return UserLock(user_mutex());
}

// Message time stamps, in milliseconds like GetTickCount.
DWORD tick_now();

// A wait's time-out in milliseconds: INFINITE for time_point::max(), 0 once the time is past.
DWORD milliseconds_until(Clock::time_point deadline);

DWORD current_thread_id();

} // namespace velm::win32::user
