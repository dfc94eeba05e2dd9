// An open file: the IoObject that file handles name.
#pragma once

#include "velm/win32/object.h"

#include "file_share.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace velm::win32 {

// Owns a POSIX file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

class FileObject : public IoObject {
public:
    struct Mode {
        bool read = false;
        bool write = false;
        bool append_only = false; // FILE_APPEND_DATA without FILE_WRITE_DATA
        bool overlapped = false;
    };

    FileObject(UniqueFd fd, ShareTicket ticket, Mode mode);

    BOOL read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override;
    BOOL write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override;
    // Sharing ends with the last handle, as on Windows; the descriptor with the object.
    void on_last_handle_closed() override { ticket_.release(); }

    // Each returns a Win32 error (ERROR_SUCCESS on success). A seek beyond limit fails with
    // ERROR_INVALID_PARAMETER and leaves the pointer where it was.
    DWORD seek(LONGLONG distance, DWORD method, LONGLONG* position, LONGLONG limit = INT64_MAX);
    DWORD size(LONGLONG* size) const;
    DWORD set_end();
    DWORD flush();

private:
    // Offset of the transfer: the overlapped record's or the file pointer.
    LONGLONG start_offset(const OVERLAPPED* overlapped);
    BOOL finish(OVERLAPPED* overlapped, LONGLONG offset, DWORD transferred, DWORD* done);

    UniqueFd fd_;
    ShareTicket ticket_;
    Mode mode_;
    std::mutex lock_; // the file pointer
    LONGLONG position_ = 0;
};

// The file a handle names. Error: ERROR_INVALID_HANDLE for unknown handles,
// ERROR_INVALID_FUNCTION for other I/O objects (devices).
std::shared_ptr<FileObject> file_from_handle(HANDLE handle, DWORD* error);

} // namespace velm::win32
