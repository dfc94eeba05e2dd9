/*
 * Turns a Windows-style open request into a POSIX descriptor wrapped in a FileObject. Access bits
 * become a Mode, the Mode becomes open(2) flags, and the disposition picks how the file is opened
 * or created. The descriptor is then examined with fstat, entered in the share table, truncated if
 * asked, and handed over together with its share ticket. The order matters: a request refused for
 * sharing must not have emptied the file.
 */
#include "file_open.h"

#include "file_errors.h"
#include "fileapi.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velm::win32 {
namespace {

FileObject::Mode mode_for(DWORD access, DWORD flags) {
    FileObject::Mode mode;
    mode.read = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
    bool write_data = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA);
    // Holds when append is the sole write right: FILE_APPEND_DATA alone sets append_only and
    // write, while FILE_WRITE_DATA beside it clears append_only.
    mode.append_only = !write_data && (access & FILE_APPEND_DATA);
    mode.write = write_data || mode.append_only;
    mode.overlapped = flags & FILE_FLAG_OVERLAPPED;
    return mode;
}

int open_flags(const FileObject::Mode& mode, bool truncating) {
    int flags = O_CLOEXEC | O_NOCTTY;
    // ftruncate needs a writable descriptor, so a truncating open asks for write access even when
    // the caller did not.
    bool write = mode.write || truncating;
    if (mode.read && write)
        return flags | O_RDWR;
    return flags | (write ? O_WRONLY : O_RDONLY);
}

struct Opened {
    int fd = -1;
    bool existed = false;
};

// Opens or creates as the disposition says; fd -1 with errno on failure.
Opened open_by_disposition(const std::filesystem::path& host, int flags, DWORD disposition,
                           mode_t create_mode) {
    if (disposition == CREATE_NEW)
        return {::open(host.c_str(), flags | O_CREAT | O_EXCL, create_mode), false};
    if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)
        return {::open(host.c_str(), flags), true};
    for (;;) { // CREATE_ALWAYS, OPEN_ALWAYS: tell an existing file from a new one
        int fd = ::open(host.c_str(), flags);
        if (fd >= 0 || errno != ENOENT)
            return {fd, true};
        // O_EXCL fails with EEXIST if the file appeared since the first open; the loop then starts
        // again, so existed tells the truth either way.
        fd = ::open(host.c_str(), flags | O_CREAT | O_EXCL, create_mode);
        if (fd >= 0 || errno != EEXIST)
            return {fd, false};
    }
}

} // namespace

OpenResult open_file(const std::filesystem::path& host, DWORD access, DWORD share,
                     DWORD disposition, DWORD flags_and_attributes) {
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
        return {nullptr, ERROR_INVALID_PARAMETER, false};
    auto mode = mode_for(access, flags_and_attributes);
    bool may_truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    mode_t create_mode = (flags_and_attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    Opened opened =
        open_by_disposition(host, open_flags(mode, may_truncate), disposition, create_mode);
    if (opened.fd < 0)
        return {nullptr, file_error(errno, host), false};
    UniqueFd fd(opened.fd);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return {nullptr, file_error(errno, host), false};
    if (S_ISDIR(st.st_mode) && !(flags_and_attributes & FILE_FLAG_BACKUP_SEMANTICS))
        return {nullptr, ERROR_ACCESS_DENIED, false};
    ShareTicket ticket;
    if (DWORD error = share_acquire(identity_of(st), access, share, &ticket))
        return {nullptr, error, false};
    // Descriptor and ticket are still locals here, so a failure closes the one and withdraws the
    // share entry of the other.
    if (may_truncate && opened.existed && ::ftruncate(fd.get(), 0) != 0)
        return {nullptr, file_error(errno, host), false};
    auto file = std::make_shared<FileObject>(std::move(fd), std::move(ticket), mode);
    return {std::move(file), ERROR_SUCCESS, opened.existed};
}

} // namespace velm::win32
