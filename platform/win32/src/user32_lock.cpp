/*
 * Provides the windowing layer's lock and its steady-clock time as DWORD milliseconds, which wrap
 * after about 49.7 days.
 */
#include "user32_lock.h"

#include "minwinbase.h"
#include "velm/win32/threads.h"

#include <algorithm>

namespace velm::win32::user {

std::mutex& user_mutex() {
    static auto* m = new std::mutex; // outlives static destructors that still destroy windows
    return *m;
}

DWORD tick_now() {
    auto since = Clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

DWORD milliseconds_until(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max())
        return INFINITE;
    // Rounds up, so 0.4 ms left gives 1 rather than a zero time-out that would make the caller
    // spin. The cap of INFINITE - 1 keeps a long finite wait from becoming an endless one.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
}

DWORD current_thread_id() {
    return velm::win32::current_thread_id();
}

} // namespace velm::win32::user
