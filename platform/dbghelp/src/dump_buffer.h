// A fixed buffer the dump is laid out in before it is written: no allocation, as the process
// may be failing inside the allocator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velm::dbghelp {

class DumpBuffer {
public:
    // Appends bytes; false once the buffer is full (the dump is then cut off).
    bool append(const void* data, size_t size);
    // Reserves bytes filled in later; their offset.
    uint32_t reserve(size_t size);
    void patch(uint32_t offset, const void* data, size_t size);
    // Appends a MINIDUMP_STRING of an ASCII or UTF-8 name (bytes above 0x7F pass as-is).
    uint32_t append_string(const char* text, size_t length);
    void align(size_t alignment);

    uint32_t size() const { return uint32_t(size_); }
    const unsigned char* data() const { return bytes_; }
    void clear() { size_ = 0; }

private:
    static constexpr size_t kCapacity = 2 * 1024 * 1024;
    static unsigned char bytes_[kCapacity];
    size_t size_ = 0;
};

} // namespace velm::dbghelp
