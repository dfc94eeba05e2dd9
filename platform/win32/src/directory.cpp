// Creating and removing directories.
#include "fileapi.h"
#include "shlobj.h"

#include "file_attributes.h"
#include "file_errors.h"
#include "path_resolve.h"
#include "velm/win32/text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace velm::win32;
namespace fs = std::filesystem;

namespace {

// Returns a Win32 error code instead of setting the last error; SHCreateDirectoryExW does both
// with the result.
int create_all_levels(const fs::path& host) {
    struct stat st {};
    // Checked first because create_directories reports no error for a directory that already
    // exists, and the caller must hear ERROR_ALREADY_EXISTS.
    if (::stat(host.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    std::error_code ec;
    fs::create_directories(host, ec);
    if (!ec)
        return ERROR_SUCCESS;
    // A file where a parent directory should be.
    if (ec.value() == EEXIST || ec.value() == ENOTDIR)
        return ERROR_PATH_NOT_FOUND;
    return int(file_error(ec.value(), host));
}

} // namespace

// Creates one level only; parents must exist. The mode 0777 is reduced by the process umask.
BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    fs::path host;
    if (!host_of(lpPathName, &host))
        return FALSE;
    if (::mkdir(host.c_str(), 0777) == 0)
        return TRUE;
    // Handled before file_error, which would turn EEXIST into ERROR_FILE_EXISTS.
    if (errno == EEXIST)
        return fail_with(ERROR_ALREADY_EXISTS);
    // For mkdir, ENOENT points at a missing parent, so the parent probe in file_error is not
    // needed.
    return fail_with(errno == ENOENT ? DWORD(ERROR_PATH_NOT_FOUND) : file_error(errno, host));
}

// The converted string is a temporary that lives until the call returns. Null stays null, so the
// wide version reports it.
BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
    return CreateDirectoryW(lpPathName ? to_utf16(lpPathName).c_str() : nullptr,
                            lpSecurityAttributes);
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
    fs::path host;
    struct stat st {};
    // Links are not followed, so a symbolic link to a directory is refused with ERROR_DIRECTORY
    // instead of reaching rmdir.
    if (!stat_of(lpPathName, &host, &st, false))
        return FALSE;
    if (!S_ISDIR(st.st_mode))
        return fail_with(ERROR_DIRECTORY);
    return ::rmdir(host.c_str()) == 0 ? TRUE : fail_with_errno(host);
}

int WINAPI SHCreateDirectoryExW(HWND, LPCWSTR pszPath, const SECURITY_ATTRIBUTES*) {
    auto path = wview(pszPath);
    // Stays the result for a path that is not fully qualified, in which case nothing is created.
    int result = ERROR_BAD_PATHNAME;
    if (is_fully_qualified(path))
        result = create_all_levels(map_path(path));
    SetLastError(DWORD(result));
    return result;
}
