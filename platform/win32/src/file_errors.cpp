/*
 * Translates errno values into Win32 errors and stores them as the last error for functions that
 * return BOOL.
 */
#include "file_errors.h"

#include "handleapi.h"

#include <sys/stat.h>

#include <cerrno>

namespace velm::win32 {
namespace {

// Tells a missing file from a missing directory. For "/a/b/c" it checks "/a/b"; for "/a/b/" one
// more level is dropped and it checks "/a".
bool parent_is_directory(const std::filesystem::path& host) {
    auto parent = host.parent_path();
    if (host.has_filename() == false)
        parent = parent.parent_path(); // "dir/" names dir itself
    // A bare name such as "c" has no parent part and lies in the current directory, which counts
    // as present. Callers that know only a descriptor pass an empty path and also end here.
    if (parent.empty())
        return true;
    struct stat st {};
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

DWORD file_error(int err, const std::filesystem::path& host) {
    switch (err) {
    case ENOENT:
        return parent_is_directory(host) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EFBIG:
        return ERROR_DISK_FULL;
    case EBUSY:
        return ERROR_BUSY;
    case EIO:
        return ERROR_IO_DEVICE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Call it straight after the failing call, before anything else can change errno.
BOOL fail_with_errno(const std::filesystem::path& host) {
    return fail_with(file_error(errno, host));
}

BOOL fail_with(DWORD error) {
    SetLastError(error);
    return FALSE;
}

} // namespace velm::win32
