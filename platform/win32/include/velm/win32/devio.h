// The device-I/O provider seam. The kernel layer implements the provider and registers it
// when it is loaded; the user-mode layer loads it by name on the first device path or SetupAPI
// call and never links it.
#pragma once

#include "velm_basetypes.h"

#include <string_view>

namespace velm::win32 {

// True for "\\.\NAME" and "\\?\..." paths, which name devices rather than files.
VELM_API bool is_device_path(std::u16string_view path);

// Opens a device path through the provider. Returns a handle, or INVALID_HANDLE_VALUE with the
// last error set (ERROR_FILE_NOT_FOUND when no provider or no such device).
VELM_API HANDLE open_device_path(std::u16string_view path, DWORD access, DWORD share,
                                 DWORD flags_and_attributes);

} // namespace velm::win32
