/*
 * Lays out dump data in one static array, with append and reserve advancing the write position.
 * Space for later contents is reserved as zeros and filled through patch, using the offset that
 * reserve returned.
 */
#include "dump_buffer.h"

#include <cstring>

namespace velm::dbghelp {

unsigned char DumpBuffer::bytes_[DumpBuffer::kCapacity];

bool DumpBuffer::append(const void* data, size_t size) {
    // Subtracting cannot wrap, because size_ never exceeds kCapacity.
    if (size > kCapacity - size_)
        return false;
    memcpy(bytes_ + size_, data, size);
    size_ += size;
    return true;
}

uint32_t DumpBuffer::reserve(size_t size) {
    const uint32_t offset = uint32_t(size_);
    if (size > kCapacity - size_)
        return offset;
    memset(bytes_ + size_, 0, size);
    size_ += size;
    return offset;
}

void DumpBuffer::patch(uint32_t offset, const void* data, size_t size) {
    if (offset + size <= size_)
        memcpy(bytes_ + offset, data, size);
}

uint32_t DumpBuffer::append_string(const char* text, size_t length) {
    align(4);
    const uint32_t offset = uint32_t(size_);
    const uint32_t bytes = uint32_t(length * 2);
    append(&bytes, 4);
    // Runs one step past the text to write a terminating null, which the length prefix leaves out.
    for (size_t i = 0; i <= length; ++i) {
        const uint16_t c = i < length ? uint16_t(static_cast<unsigned char>(text[i])) : 0;
        append(&c, 2);
    }
    return offset;
}

void DumpBuffer::align(size_t alignment) {
    static const unsigned char zeros[16] = {};
    // At size 6, alignment 4 pads by 2; the outer remainder turns a full 4 into 0.
    const size_t pad = (alignment - size_ % alignment) % alignment;
    append(zeros, pad);
}

} // namespace velm::dbghelp
