/*
 * Converts POSIX times to FILETIME by shifting the epoch and counting 100 ns ticks.
 */
#include "file_time.h"

namespace velm::win32 {
namespace {

constexpr ULONGLONG kEpochDifference = 116444736000000000ULL; // 1601 to 1970 in 100 ns

} // namespace

FILETIME filetime_from_timespec(const timespec& ts) {
    LONGLONG ticks =
        LONGLONG(kEpochDifference) + LONGLONG(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100;
    // Times before 1601 become zero, because a negative count would wrap to a huge unsigned value.
    if (ticks < 0)
        ticks = 0;
    return FILETIME{DWORD(ULONGLONG(ticks)), DWORD(ULONGLONG(ticks) >> 32)};
}

FILETIME filetime_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return filetime_from_timespec(ts);
}

} // namespace velm::win32
