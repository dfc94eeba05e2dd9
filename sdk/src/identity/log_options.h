// The SDK's log options, read once per process from the current user's key
// "Software\Bramel\ORVSDI\SDK\Log".
#pragma once

#include <windows.h>

#include <string>

namespace orvsdi {

struct LogOptions {
    DWORD sys_detail = 0;
    DWORD file_detail = 0;
    DWORD ide_detail = 0;
    DWORD sys_threshold = 7;
    DWORD file_threshold = 7;
    DWORD ide_threshold = 7;
    bool has_log_dir = false;
    std::u16string log_dir;
};

// Reads the options; values that are missing or of another type keep their defaults. Writes
// its progress and failures to the debugger.
LogOptions read_log_options();

} // namespace orvsdi
