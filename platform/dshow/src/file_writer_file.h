// The file behind the file writer's stream: opened by its Windows name, written with positioned
// 64-bit writes; a test limit makes writes past N bytes fail as on a full disk.
#pragma once

#include <objidl.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace velm::dshow {

class FileWriterFile {
public:
    FileWriterFile() = default;
    ~FileWriterFile() { close(); }
    FileWriterFile(const FileWriterFile&) = delete;
    FileWriterFile& operator=(const FileWriterFile&) = delete;

    // Creates the file or opens the existing one, cut to nothing only when `truncate`.
    HRESULT open(const std::u16string& name, bool truncate);
    void close();

    HRESULT write(const void* data, ULONG length, ULONG* written);
    HRESULT read(void* data, ULONG length, ULONG* read);
    HRESULT seek(LONGLONG move, DWORD origin, ULONGLONG* position);
    HRESULT set_size(ULONGLONG size);

private:
    std::mutex lock_;
    int fd_ = -1;
    uint64_t position_ = 0;
};

} // namespace velm::dshow
