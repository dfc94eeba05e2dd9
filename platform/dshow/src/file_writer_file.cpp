/*
 * Keeps one POSIX descriptor and a 64-bit position of its own, and offers stream-like calls that
 * answer in HRESULTs. The position is passed to each pread and pwrite, so the descriptor's own
 * offset is not used. One mutex guards both fields, and except for open and close the calls fail
 * with E_UNEXPECTED while no file is open.
 */
#include "file_writer_file.h"

#include "velm/dshow/test_api.h"
#include "velm/win32/paths.h"

#include <winerror.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace velm::dshow {
namespace {

std::atomic<uint64_t> g_write_limit{0}; // 0: none

// Errors without a case become a write fault, even when they come from a read or a seek.
HRESULT from_errno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case ENOENT:
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    default:
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    }
}

} // namespace

HRESULT FileWriterFile::open(const std::u16string& name, bool truncate) {
    std::lock_guard g(lock_);
    // A second open keeps the current file and position and ignores both arguments.
    if (fd_ >= 0)
        return S_OK;
    const std::filesystem::path path = velm::win32::map_path(name);
    if (path.empty())
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0666);
    position_ = 0;
    return fd_ >= 0 ? S_OK : from_errno(errno);
}

void FileWriterFile::close() {
    std::lock_guard g(lock_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

HRESULT FileWriterFile::write(const void* data, ULONG length, ULONG* written) {
    std::lock_guard g(lock_);
    if (written)
        *written = 0;
    if (fd_ < 0)
        return E_UNEXPECTED;
    const uint64_t limit = g_write_limit;
    // With a limit of 100 and the position at 90, 10 bytes pass but 20 fail as a whole, with
    // nothing written.
    if (limit && position_ + length > limit)
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    ULONG done = 0;
    while (done < length) {
        // pwrite may take fewer bytes than asked, so the loop continues after those already
        // written.
        const ssize_t n = pwrite(fd_, static_cast<const char*>(data) + done, length - done,
                                 off_t(position_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // What did reach the file still counts: if 60 of 100 bytes went through, the position
            // moves by 60 and the caller is told 60.
            position_ += done;
            if (written)
                *written = done;
            // A write of zero bytes sets no errno, so it is reported as a full disk.
            return from_errno(n < 0 ? errno : ENOSPC);
        }
        done += ULONG(n);
    }
    position_ += done;
    if (written)
        *written = done;
    return S_OK;
}

HRESULT FileWriterFile::read(void* data, ULONG length, ULONG* read) {
    std::lock_guard g(lock_);
    if (read)
        *read = 0;
    if (fd_ < 0)
        return E_UNEXPECTED;
    const ssize_t n = pread(fd_, data, length, off_t(position_));
    if (n < 0)
        return from_errno(errno);
    position_ += uint64_t(n);
    if (read)
        *read = ULONG(n);
    // A short read, as at the end of the file, is S_FALSE with the true count.
    return ULONG(n) == length ? S_OK : S_FALSE;
}

HRESULT FileWriterFile::seek(LONGLONG move, DWORD origin, ULONGLONG* position) {
    std::lock_guard g(lock_);
    if (fd_ < 0)
        return E_UNEXPECTED;
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) {
        base = int64_t(position_);
    } else if (origin == STREAM_SEEK_END) {
        struct stat st {};
        if (fstat(fd_, &st) != 0)
            return from_errno(errno);
        base = st.st_size;
    } else if (origin != STREAM_SEEK_SET) {
        return STG_E_INVALIDFUNCTION;
    }
    // Only a target before the start is refused; one past the end is allowed. In a file of 500
    // bytes, -20 from the end gives 480.
    if (base + move < 0)
        return STG_E_INVALIDFUNCTION;
    position_ = uint64_t(base + move);
    if (position)
        *position = position_;
    return S_OK;
}

// The position stays where it was, even if the file is now shorter.
HRESULT FileWriterFile::set_size(ULONGLONG size) {
    std::lock_guard g(lock_);
    if (fd_ < 0)
        return E_UNEXPECTED;
    return ftruncate(fd_, off_t(size)) == 0 ? S_OK : from_errno(errno);
}

namespace test {
// The limit applies to every file writer in the process until it is set back to 0.
void set_file_writer_limit(uint64_t bytes) {
    g_write_limit = bytes;
}
} // namespace test

} // namespace velm::dshow
