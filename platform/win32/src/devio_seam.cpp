// Until the kernel layer provides devices, every device path is absent.
#include "velm/win32/devio.h"

#include "handleapi.h"

namespace velm::win32 {

bool is_device_path(std::u16string_view path) {
    return path.starts_with(u"\\\\.\\") || path.starts_with(u"\\\\?\\");
}

HANDLE open_device_path(std::u16string_view, DWORD, DWORD, DWORD) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

} // namespace velm::win32
