// The wall clock (real time, or a time a test set) and the monotonic counters.
#include "time_internal.h"

#include "velm/win32/clock.h"

#include "handleapi.h"
#include "sysinfoapi.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace velm::win32 {
namespace {

// A set clock. Tick values are in units of 100 ns, and local_ticks counts from 1601-01-01.
struct Override {
    LONGLONG local_ticks; // the local time that was set
    LONGLONG bias;        // local minus UTC when it was set
    ClockMode mode;
    // Taken from the steady clock, so elapsed time is not disturbed when the system's real time is
    // adjusted.
    std::chrono::steady_clock::time_point set_at;
};

struct ClockState {
    std::mutex lock;
    std::optional<Override> override;
};

ClockState& clock_state() {
    static auto* s = new ClockState;
    return *s;
}

// UTC and bias from one reading, so that a caller needing both cannot mix values from before and
// after a clock change. Local time is utc + bias.
struct WallTime {
    LONGLONG utc;
    LONGLONG bias;
};

LONGLONG real_utc_ticks() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return LONGLONG(kUnixEpochTicks) + LONGLONG(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

// tm_gmtoff is in seconds east of UTC and includes daylight saving: two hours ahead gives 7200 s,
// or 72000000000 ticks.
LONGLONG real_bias() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return LONGLONG(local.tm_gmtoff) * kTicksPerSecond;
}

// With an override, the local time is the base and UTC is derived from it with the bias saved when
// it was set. Set to 12:00 with a bias of two hours, the clock gives 10:00 UTC; five seconds later
// it gives 10:00:05 in advancing mode and still 10:00 otherwise.
WallTime wall_time() {
    auto& s = clock_state();
    std::lock_guard lock(s.lock);
    if (!s.override)
        return {real_utc_ticks(), real_bias()};
    const Override& o = *s.override;
    LONGLONG local = o.local_ticks;
    if (o.mode == ClockMode::advancing)
        local += std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now() - o.set_at)
                     .count() /
                 100;
    return {local - o.bias, o.bias};
}

// Leaves the output untouched when the ticks cannot be expressed as a SYSTEMTIME.
void fill(LPSYSTEMTIME out, LONGLONG ticks) {
    if (auto t = system_time_from_ticks(ULONGLONG(ticks)))
        *out = *t;
}

// Independent of the override, so tick counts and performance counters keep running when the wall
// clock is set or held still.
LONGLONG monotonic_ticks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return LONGLONG(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

} // namespace

// The new value is checked and built before the lock is taken, so invalid fields return false and
// leave the current override in force. Passing nullopt returns to the real clock.
bool set_clock_override(std::optional<SYSTEMTIME> local, ClockMode mode) {
    std::optional<Override> next;
    if (local) {
        auto ticks = ticks_from_system_time(*local);
        if (!ticks)
            return false;
        next = Override{LONGLONG(*ticks), real_bias(), mode, std::chrono::steady_clock::now()};
    }
    auto& s = clock_state();
    std::lock_guard lock(s.lock);
    s.override = next;
    return true;
}

ULONGLONG wall_clock_now() {
    return ULONGLONG(wall_time().utc);
}
// Negative west of UTC. FileTimeToLocalFileTime adds it as an unsigned number, where wraparound
// gives the same result as subtracting its magnitude.
LONGLONG local_time_bias() {
    return wall_time().bias;
}

} // namespace velm::win32

using namespace velm::win32;

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (!lpSystemTime)
        return;
    WallTime now = wall_time();
    fill(lpSystemTime, now.utc + now.bias);
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime)
        fill(lpSystemTime, wall_time().utc);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    if (lpSystemTimeAsFileTime)
        *lpSystemTimeAsFileTime = filetime_of(wall_clock_now());
}

// As on Windows, the current offset from UTC applies whatever the date of the time converted.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpLocalFileTime = filetime_of(ticks_of(*lpFileTime) + ULONGLONG(local_time_bias()));
    return TRUE;
}

// Keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days.
DWORD WINAPI GetTickCount(void) {
    return DWORD(GetTickCount64());
}

ULONGLONG WINAPI GetTickCount64(void) {
    return ULONGLONG(monotonic_ticks() / kTicksPerMillisecond);
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    if (!lpPerformanceCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpPerformanceCount->QuadPart = monotonic_ticks();
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
    if (!lpFrequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Must match the unit of QueryPerformanceCounter, 100 ns: a difference of 25000000 divided by
    // this frequency is 2.5 seconds.
    lpFrequency->QuadPart = kTicksPerSecond;
    return TRUE;
}
