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

// The host path of a path as every file function takes it. Windows paths ("c:\dir\f.log",
// "\??\c:\...", "\dir" rooted on the current drive, and relative paths while the current
// directory is on drive C:) map below VELMORA_HOME/drive_c, "." and ".." resolved as Windows
// resolves them and never above the drive's root; every drive letter is C:. POSIX paths, and
// relative paths while the current directory is elsewhere, keep their bytes (backslashes become
// slashes). UNC paths name no host file (empty result).
VELM_API std::filesystem::path map_path(std::u16string_view windows_path);
VELM_API std::filesystem::path map_path(std::string_view windows_path);

} // namespace velm::win32
