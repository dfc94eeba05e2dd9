/*
 * Carries out reads, writes, seeks and resizing on a host descriptor while keeping the file
 * position itself. A transfer picks its offset from the OVERLAPPED record, the stored position or
 * the end of the file, loops over pread or pwrite, and finish then publishes the result. The work
 * is done before the call returns, for overlapped handles too. The position is shared by all users
 * of the object and is accessed under lock_.
 */
#include "file_object.h"

#include "file_errors.h"
#include "fileapi.h"
#include "synchapi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velm::win32 {
namespace {

constexpr ULONG_PTR kStatusSuccess = 0;
// The same status that win32_error_from_ntstatus maps to ERROR_HANDLE_EOF.
constexpr ULONG_PTR kStatusEndOfFile = 0xC0000011;

// OffsetHigh 1 with Offset 0x10 gives 0x100000010, or 4294967312.
LONGLONG overlapped_offset(const OVERLAPPED* o) {
    return LONGLONG((ULONGLONG(o->OffsetHigh) << 32) | o->Offset);
}

// All ones in both halves asks for a write at the end of the file. As a plain offset it would be
// -1.
bool is_append_marker(const OVERLAPPED* o) {
    return o && o->Offset == 0xFFFFFFFF && o->OffsetHigh == 0xFFFFFFFF;
}

// Transfers until done, end of file or an error; -1 with errno on an error before any byte.
template <class Io, class Buffer>
ssize_t transfer_all(Io io, Buffer buffer, size_t size, LONGLONG offset) {
    // Buffer and offset both advance by total, so a short transfer continues where it stopped. If
    // 4096 of 10000 bytes have moved when an error occurs, 4096 is returned; only an error before
    // the first byte gives -1.
    size_t total = 0;
    while (total < size) {
        ssize_t n = io(buffer + total, size - total, offset + LONGLONG(total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return total ? ssize_t(total) : -1;
        if (n == 0)
            break;
        total += size_t(n);
    }
    return ssize_t(total);
}

} // namespace

UniqueFd::~UniqueFd() {
    // A negative value means that no descriptor is owned.
    if (fd_ >= 0)
        ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test, moving an object onto itself would close the descriptor it is about to
    // keep.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileObject::FileObject(UniqueFd fd, ShareTicket ticket, Mode mode)
    : fd_(std::move(fd)), ticket_(std::move(ticket)), mode_(mode) {}

// A record's offset takes precedence even on a handle that is not overlapped.
LONGLONG FileObject::start_offset(const OVERLAPPED* overlapped) {
    if (overlapped)
        return overlapped_offset(overlapped);
    std::lock_guard guard(lock_);
    return position_;
}

BOOL FileObject::finish(OVERLAPPED* overlapped, LONGLONG offset, DWORD transferred, DWORD* done) {
    if (done)
        *done = transferred;
    // A synchronous handle's position follows each transfer, also when the offset came from a
    // record: 20 bytes at offset 100 leave it at 120. Overlapped handles do not move it.
    if (!mode_.overlapped) {
        std::lock_guard guard(lock_);
        position_ = offset + transferred;
    }
    if (overlapped) {
        // The record is filled in before the event is set, so a woken waiter finds the final
        // status and count.
        overlapped->Internal = kStatusSuccess;
        overlapped->InternalHigh = transferred;
        // The low bit of hEvent only keeps completion ports away; the event is still set.
        if (auto event = reinterpret_cast<uintptr_t>(overlapped->hEvent) & ~uintptr_t(1))
            SetEvent(reinterpret_cast<HANDLE>(event));
    }
    return TRUE;
}

BOOL FileObject::read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) {
    if (!mode_.read)
        return fail_with(ERROR_ACCESS_DENIED);
    // An overlapped handle has no position of its own to fall back on, so each request must bring
    // its offset.
    if (mode_.overlapped && !overlapped)
        return fail_with(ERROR_INVALID_PARAMETER);
    LONGLONG offset = start_offset(overlapped);
    int fd = fd_.get();
    ssize_t n = transfer_all(
        [fd](char* p, size_t len, LONGLONG at) { return ::pread(fd, p, len, off_t(at)); },
        static_cast<char*>(buffer), size, offset);
    // file_error would make EISDIR an access error, so reading a directory is singled out. The
    // path is empty because only the descriptor is known.
    if (n < 0)
        return fail_with(errno == EISDIR ? DWORD(ERROR_INVALID_FUNCTION) : file_error(errno, {}));
    // A read at the end of the file through an overlapped record reports the end.
    if (overlapped && n == 0 && size > 0) {
        overlapped->Internal = kStatusEndOfFile;
        overlapped->InternalHigh = 0;
        return fail_with(ERROR_HANDLE_EOF);
    }
    // A read without a record that finds the end of the file also comes here and succeeds with a
    // count of 0.
    return finish(overlapped, offset, DWORD(n), done);
}

BOOL FileObject::write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) {
    if (!mode_.write)
        return fail_with(ERROR_ACCESS_DENIED);
    if (mode_.overlapped && !overlapped)
        return fail_with(ERROR_INVALID_PARAMETER);
    int fd = fd_.get();
    LONGLONG offset = 0;
    // In append mode any offset in the record is ignored in favour of the current file size. On a
    // synchronous handle, finish then moves the position behind the new data.
    if (mode_.append_only || is_append_marker(overlapped)) {
        struct stat st {};
        offset = ::fstat(fd, &st) == 0 ? LONGLONG(st.st_size) : 0;
    } else {
        offset = start_offset(overlapped);
    }
    ssize_t n = transfer_all(
        [fd](const char* p, size_t len, LONGLONG at) { return ::pwrite(fd, p, len, off_t(at)); },
        static_cast<const char*>(buffer), size, offset);
    if (n < 0)
        return fail_with(file_error(errno, {}));
    return finish(overlapped, offset, DWORD(n), done);
}

DWORD FileObject::seek(LONGLONG distance, DWORD method, LONGLONG* position, LONGLONG limit) {
    LONGLONG base = 0;
    // The size is fetched before lock_ is taken, since it does not depend on the position.
    if (method == FILE_END) {
        DWORD error = size(&base);
        if (error != ERROR_SUCCESS)
            return error;
    } else if (method != FILE_BEGIN && method != FILE_CURRENT) {
        return ERROR_INVALID_PARAMETER;
    }
    // Held from reading position_ to storing the new value, so two relative seeks cannot lose one
    // of the moves.
    std::lock_guard guard(lock_);
    if (method == FILE_CURRENT)
        base = position_;
    LONGLONG target = 0;
    // From position 100, a distance of -150 gives -50 and is refused; a sum that overflows 64 bits
    // gets the same error. Both return before position_ changes.
    if (__builtin_add_overflow(base, distance, &target) || target < 0)
        return ERROR_NEGATIVE_SEEK;
    if (target > limit)
        return ERROR_INVALID_PARAMETER;
    // A target past the end of the file is accepted and does not change the file's size.
    position_ = target;
    if (position)
        *position = target;
    return ERROR_SUCCESS;
}

DWORD FileObject::size(LONGLONG* size) const {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0)
        return file_error(errno, {});
    *size = LONGLONG(st.st_size);
    return ERROR_SUCCESS;
}

DWORD FileObject::set_end() {
    if (!mode_.write)
        return ERROR_ACCESS_DENIED;
    // Keeps another thread's seek from moving the position during the resize. Position 100 in a
    // 40-byte file extends it to 100 with zeros.
    std::lock_guard guard(lock_);
    return ::ftruncate(fd_.get(), off_t(position_)) == 0 ? DWORD(ERROR_SUCCESS)
                                                         : file_error(errno, {});
}

DWORD FileObject::flush() {
    if (!mode_.write)
        return ERROR_ACCESS_DENIED;
    return ::fdatasync(fd_.get()) == 0 ? DWORD(ERROR_SUCCESS) : file_error(errno, {});
}

// On success error is left untouched, so callers start it at ERROR_SUCCESS. GetFileType and
// FlushFileBuffers rely on the two failure codes to tell another kind of I/O object from an
// invalid handle.
std::shared_ptr<FileObject> file_from_handle(HANDLE handle, DWORD* error) {
    auto object = lookup_handle(handle);
    auto file = std::dynamic_pointer_cast<FileObject>(object);
    if (!file)
        *error = std::dynamic_pointer_cast<IoObject>(object) ? ERROR_INVALID_FUNCTION
                                                             : ERROR_INVALID_HANDLE;
    return file;
}

} // namespace velm::win32
