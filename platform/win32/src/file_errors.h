// Win32 errors for failed POSIX file calls.
#pragma once

#include "velm_basetypes.h"

#include <filesystem>

namespace velm::win32 {

// The error for errno err on host path (ENOENT is ERROR_FILE_NOT_FOUND when the parent
// directory exists and ERROR_PATH_NOT_FOUND when it does not).
DWORD file_error(int err, const std::filesystem::path& host);

// Sets the last error from errno and returns FALSE, for the BOOL functions.
BOOL fail_with_errno(const std::filesystem::path& host);
BOOL fail_with(DWORD error);

} // namespace velm::win32
