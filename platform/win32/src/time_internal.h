// Conversions between SYSTEMTIME fields and 100 ns ticks since 1601-01-01.
#pragma once

#include "velm_basetypes.h"

#include <optional>

namespace velm::win32 {

constexpr LONGLONG kTicksPerSecond = 10000000;
constexpr LONGLONG kTicksPerMillisecond = 10000;
// 1601-01-01 to 1970-01-01.
constexpr ULONGLONG kUnixEpochTicks = 116444736000000000ULL;

// nullopt for fields out of range (wDayOfWeek is not read).
std::optional<ULONGLONG> ticks_from_system_time(const SYSTEMTIME& time);
// nullopt for values of 2^63 and above.
std::optional<SYSTEMTIME> system_time_from_ticks(ULONGLONG ticks);

inline ULONGLONG ticks_of(const FILETIME& ft) {
    return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME filetime_of(ULONGLONG ticks) {
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

} // namespace velm::win32
