// Deleting, moving and copying files; their attributes.
#include "fileapi.h"

#include "file_attributes.h"
#include "file_errors.h"
#include "file_open.h"
#include "velm/win32/text.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

using namespace velm::win32;
namespace fs = std::filesystem;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Refuses to remove a name whose file is open here without FILE_SHARE_DELETE.
bool may_remove(const struct stat& st) {
    // Offering to share everything leaves one possible conflict: a recorded open that does not
    // itself share delete.
    return share_allows(identity_of(st), DELETE, kShareAll);
}

// Copies in 64 KiB blocks from both file pointers onwards. A successful read of zero bytes marks
// the end; on failure the target keeps what was written so far.
BOOL copy_contents(FileObject& from, FileObject& to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD got = 0, put = 0;
        if (!from.read(buffer.data(), DWORD(buffer.size()), &got, nullptr))
            return FALSE;
        if (got == 0)
            return TRUE;
        if (!to.write(buffer.data(), got, &put, nullptr))
            return FALSE;
    }
}

// Holds both files open for the whole copy, the source shared for reading and the target not
// shared. Copying a file onto itself with replacement allowed therefore fails with a sharing
// violation: the second open wants write, the first shares only read, and open_file checks this
// before it truncates.
BOOL copy_file(const fs::path& from, const fs::path& to, bool fail_if_exists) {
    OpenResult source = open_file(from, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (!source.file)
        return fail_with(source.error);
    OpenResult target =
        open_file(to, GENERIC_WRITE, 0, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS, 0);
    if (!target.file)
        return fail_with(target.error);
    return copy_contents(*source.file, *target.file);
}

// rename() that refuses an existing target unless replacing is allowed.
int rename_host(const fs::path& from, const fs::path& to, bool replace) {
    if (replace)
        return ::rename(from.c_str(), to.c_str());
    int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) { // the file system cannot do it atomically
        struct stat st {};
        // lstat rather than stat, so that a dangling symbolic link also counts as an existing
        // target.
        if (::lstat(to.c_str(), &st) == 0) {
            errno = EEXIST;
            return -1;
        }
        rc = ::rename(from.c_str(), to.c_str());
    }
    return rc;
}

} // namespace

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    fs::path host;
    struct stat st {};
    if (!stat_of(lpFileName, &host, &st, false))
        return FALSE;
    // unlink needs write permission on the directory, not on the file, so a read-only file has to
    // be refused here.
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR))
        return fail_with(ERROR_ACCESS_DENIED);
    if (!may_remove(st))
        return fail_with(ERROR_SHARING_VIOLATION);
    return ::unlink(host.c_str()) == 0 ? TRUE : fail_with_errno(host);
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    // The converted string is a temporary that lives until the full expression ends, which covers
    // the call.
    return DeleteFileW(lpFileName ? to_utf16(lpFileName).c_str() : nullptr);
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    fs::path from, to;
    if (!lpNewFileName)
        return fail_with(ERROR_INVALID_PARAMETER);
    if (!host_of(lpExistingFileName, &from) || !host_of(lpNewFileName, &to))
        return FALSE;
    struct stat st {
    }, target{};
    // Looks at the name itself, since rename moves a symbolic link and not the file it points to.
    if (::lstat(from.c_str(), &st) != 0)
        return fail_with_errno(from);
    if (!may_remove(st))
        return fail_with(ERROR_SHARING_VIOLATION);
    bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
    // The target matters here only when it may be replaced; otherwise rename_host reports it as
    // EEXIST.
    if (replace && ::lstat(to.c_str(), &target) == 0 &&
        (S_ISDIR(target.st_mode) || !may_remove(target)))
        return fail_with(S_ISDIR(target.st_mode) ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION);
    if (rename_host(from, to, replace) == 0)
        return TRUE;
    if (errno == EEXIST)
        return fail_with(ERROR_ALREADY_EXISTS);
    // Only a move between file systems (EXDEV) can fall back to copying, and copy_file cannot copy
    // a directory.
    if (errno != EXDEV || !(dwFlags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode))
        return fail_with_errno(to);
    // The source is removed only after the copy has succeeded and both its handles are closed, so
    // a failed copy leaves the source in place.
    if (!copy_file(from, to, !replace))
        return FALSE;
    return ::unlink(from.c_str()) == 0 ? TRUE : fail_with_errno(from);
}

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    // Without the replace flag an existing target yields ERROR_ALREADY_EXISTS.
    return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    fs::path from, to;
    if (!host_of(lpExistingFileName, &from) || !host_of(lpNewFileName, &to))
        return FALSE;
    return copy_file(from, to, bFailIfExists);
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                 LPVOID lpFileInformation) {
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation)
        return fail_with(ERROR_INVALID_PARAMETER);
    fs::path host;
    struct stat st {};
    if (!stat_of(lpFileName, &host, &st, true))
        return FALSE;
    *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation) = attribute_data_of(st);
    return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The last error set by the failed query is left for the caller to read.
    if (!GetFileAttributesExW(lpFileName, GetFileExInfoStandard, &data))
        return INVALID_FILE_ATTRIBUTES;
    return data.dwFileAttributes;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    return GetFileAttributesW(lpFileName ? to_utf16(lpFileName).c_str() : nullptr);
}
