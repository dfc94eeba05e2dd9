// The Windows version the layer reports, and the command line it builds.
#pragma once

#include "velm_basetypes.h"

#include <optional>
#include <span>
#include <string>

namespace velm::win32 {

struct WindowsVersion {
    DWORD major;
    DWORD minor;
};

// What GetVersionEx reports: the version set here, else VELMORA_WINVER ("6.1"), else 6.1.
// nullopt removes the setting.
VELM_API void set_windows_version(std::optional<WindowsVersion> version);
VELM_API WindowsVersion windows_version();

// Joins arguments into one command line, quoting those that need it so that the Windows
// argument rules split it back into the same arguments.
VELM_API std::u16string join_command_line(std::span<const std::u16string> args);

} // namespace velm::win32
