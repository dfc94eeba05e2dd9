// Windows-style full paths against the current directory, and their host paths.
#pragma once

#include "velm/win32/paths.h"
#include "velm_basetypes.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace velm::win32 {

// The process's current directory in Windows form: "C:\dir" below drive_c, else the POSIX path.
std::u16string current_directory();

// The full form of a path: "." and ".." resolved, relative names joined to the current
// directory; drive paths use backslashes, POSIX paths slashes. Device paths are returned as
// they are. Empty for an empty path.
std::u16string full_path(std::u16string_view path);

// True for "X:\..." and "X:/...", UNC paths and absolute POSIX paths.
bool is_fully_qualified(std::u16string_view path);

} // namespace velm::win32
