// Where the system's files live: VELMORA_HOME, drive C: and Windows path mapping.
#pragma once

#include "velm_basetypes.h"

#include <filesystem>
#include <string_view>

namespace velm::win32 {

// VELMORA_HOME, or ~/.local/share/velmora; created on first use.
VELM_API std::filesystem::path velmora_home();
// VELMORA_HOME/drive_c
VELM_API std::filesystem::path drive_c();

// "c:\dir\f.log" -> VELMORA_HOME/drive_c/dir/f.log; "\??\c:\..." likewise; backslashes become
// slashes; POSIX paths pass unchanged; relative paths stay relative.
VELM_API std::filesystem::path map_path(std::u16string_view windows_path);
VELM_API std::filesystem::path map_path(std::string_view windows_path);

} // namespace velm::win32
