// The driver's Parameters key in the registry: where the dialog reads and writes the driver's
// log settings.
#pragma once

#include "driver_log_values.h"

#include <vector>

inline constexpr WCHAR kDriverParametersKey[] =
    u"SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters";

// Each value queried into 4 bytes whatever its type; one that cannot be read keeps its default.
DriverLogValues read_driver_log_values();

// Writes the seven values as REG_DWORD, each through its own opening of the key; returns the
// names of those that could not be written.
std::vector<const WCHAR*> write_driver_log_values(const DriverLogValues& values);
