// A file read by a reader that bounds it: only a regular file is read (a device such as
// /dev/zero, a pipe or a directory is refused before any byte), a file larger than the reader's
// cap is refused by its size, and only the bytes the reader asks for are read.
#pragma once

#include "velm_basetypes.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace velm::win32 {

enum class FileRefusal {
    none,
    missing,     // cannot be opened
    not_regular, // a device, pipe, socket or directory
    too_large,   // more bytes than the cap
};

class VELM_API BoundedFile {
public:
    // Opens the host file (a path map_path gave) and checks it against cap bytes.
    BoundedFile(const std::filesystem::path& path, uint64_t cap);
    ~BoundedFile();
    BoundedFile(const BoundedFile&) = delete;
    BoundedFile& operator=(const BoundedFile&) = delete;

    FileRefusal refusal() const { return refusal_; }
    uint64_t size() const { return size_; }
    // Up to count bytes from offset: fewer at the end of the file or after a read error, none
    // from a refused file.
    std::vector<uint8_t> read(uint64_t offset, uint64_t count) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    FileRefusal refusal_ = FileRefusal::missing;
};

} // namespace velm::win32
