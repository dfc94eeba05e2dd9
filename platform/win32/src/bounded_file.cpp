/*
 * Opens a file once, judges it through the open descriptor, and serves positioned reads within the
 * size found then. A refused file yields empty reads.
 */
#include "velm/win32/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velm::win32 {

// O_NONBLOCK: opening a pipe must not wait for a writer; it is refused right after.
BoundedFile::BoundedFile(const std::filesystem::path& path, uint64_t cap)
    : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    struct stat info {};
    // Any failure to open counts as missing, not just an absent path.
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        refusal_ = FileRefusal::missing;
    else if (!S_ISREG(info.st_mode))
        refusal_ = FileRefusal::not_regular;
    else if (uint64_t(info.st_size) > cap)
        refusal_ = FileRefusal::too_large;
    else {
        refusal_ = FileRefusal::none;
        size_ = uint64_t(info.st_size);
    }
}

BoundedFile::~BoundedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<uint8_t> BoundedFile::read(uint64_t offset, uint64_t count) const {
    if (refusal_ != FileRefusal::none || offset >= size_)
        return {};
    // The check above guarantees offset < size_, so the subtraction cannot wrap: size 100, offset
    // 90 and count 50 give 10 bytes.
    std::vector<uint8_t> bytes(size_t(std::min(count, size_ - offset)));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd_, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file has shrunk since it was opened; the bytes read so far are still
        // returned.
        if (got <= 0)
            break;
        done += size_t(got);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace velm::win32
