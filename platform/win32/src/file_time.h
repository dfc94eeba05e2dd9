// FILETIME (100 ns since 1601-01-01 UTC) from POSIX times, for file and registry times.
#pragma once

#include "velm_basetypes.h"

#include <ctime>

namespace velm::win32 {

FILETIME filetime_from_timespec(const timespec& ts);
FILETIME filetime_now();
inline FILETIME filetime_from_ticks(ULONGLONG ticks) {
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}
inline ULONGLONG filetime_ticks(const FILETIME& ft) {
    return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

} // namespace velm::win32
