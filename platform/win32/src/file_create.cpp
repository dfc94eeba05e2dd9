// CreateFileW/A: files through the share table, device paths through the device-I/O provider.
#include "fileapi.h"

#include "file_open.h"
#include "path_resolve.h"
#include "velm/win32/devio.h"
#include "velm/win32/text.h"

using namespace velm::win32;

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
    auto name = wview(lpFileName);
    // CreateFileA turns a null name into an empty one, so both end here.
    if (name.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Must come before map_path, since device names are handed to the provider unmapped.
    if (is_device_path(name))
        return open_device_path(name, dwDesiredAccess, dwShareMode, dwFlagsAndAttributes);
    OpenResult opened = open_file(map_path(name), dwDesiredAccess, dwShareMode,
                                  dwCreationDisposition, dwFlagsAndAttributes);
    if (!opened.file) {
        SetLastError(opened.error);
        return INVALID_HANDLE_VALUE;
    }
    // Only the file member is moved out, so opened.existed can still be read below.
    HANDLE handle = insert_handle(std::move(opened.file));
    if (!handle)
        return INVALID_HANDLE_VALUE;
    // With these two dispositions success has two forms: OPEN_ALWAYS on a present file returns a
    // valid handle and ERROR_ALREADY_EXISTS, on a new one ERROR_SUCCESS. Other dispositions always
    // leave ERROR_SUCCESS here.
    bool reports_existing =
        dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    SetLastError(reports_existing && opened.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    // Held in a local so that the pointer passed on stays valid for the whole call.
    std::u16string name = lpFileName ? to_utf16(lpFileName) : std::u16string();
    return CreateFileW(name.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                       dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}
