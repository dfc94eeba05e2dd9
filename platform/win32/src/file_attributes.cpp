/*
 * Turns Windows file names into host paths and host stat records into Win32 attributes, sizes and
 * times. A name goes through host_of and then stat_of, whose record the attribute functions read
 * without touching the file system again.
 */
#include "file_attributes.h"

#include "file_errors.h"
#include "file_time.h"
#include "path_resolve.h"
#include "velm/win32/text.h"

namespace velm::win32 {

DWORD attributes_of(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY | ((st.st_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY);
    // NORMAL is valid only on its own, so it is never combined with READONLY.
    return (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

WIN32_FILE_ATTRIBUTE_DATA attribute_data_of(const struct stat& st) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    data.dwFileAttributes = attributes_of(st);
    data.ftCreationTime = filetime_from_timespec(st.st_ctim);
    data.ftLastAccessTime = filetime_from_timespec(st.st_atim);
    data.ftLastWriteTime = filetime_from_timespec(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
        // The size is split into two 32-bit halves: 5368709120 bytes is 0x140000000, giving high 1
        // and low 0x40000000. Directories keep both at zero.
        data.nFileSizeHigh = DWORD(ULONGLONG(st.st_size) >> 32);
        data.nFileSizeLow = DWORD(st.st_size);
    }
    return data;
}

bool host_of(LPCWSTR name, std::filesystem::path* host) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    *host = map_path(wview(name));
    return true;
}

bool stat_of(LPCWSTR name, std::filesystem::path* host, struct stat* st, bool follow_links) {
    if (!host_of(name, host))
        return false;
    int rc = follow_links ? ::stat(host->c_str(), st) : ::lstat(host->c_str(), st);
    // fail_with_errno returns FALSE, so this sets the last error and yields false in one
    // expression.
    return rc == 0 || fail_with_errno(*host);
}

} // namespace velm::win32
