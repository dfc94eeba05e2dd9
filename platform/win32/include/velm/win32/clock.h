// The wall clock behind GetLocalTime, GetSystemTime and GetSystemTimeAsFileTime, and the test
// hook that sets it.
#pragma once

#include "velm_basetypes.h"

#include <optional>

namespace velm::win32 {

enum class ClockMode {
    fixed,     // the clock stays at the set time
    advancing, // the clock moves on with real time from the set time
};

// Makes the wall clock report `local` as the local time now (UTC follows with the current
// offset from UTC); nullopt restores the real clock. False, and no change, for an invalid time.
VELM_API bool set_clock_override(std::optional<SYSTEMTIME> local,
                                 ClockMode mode = ClockMode::advancing);

// UTC now, in 100 ns units since 1601-01-01, with any override applied.
VELM_API ULONGLONG wall_clock_now();
// Local time minus UTC now, in 100 ns units.
VELM_API LONGLONG local_time_bias();

} // namespace velm::win32
