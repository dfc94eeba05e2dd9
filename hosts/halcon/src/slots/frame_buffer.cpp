/*
 * Holds one VirtualAlloc region with a single owner, handed on by moves. A failed allocation
 * throws nothing: it leaves null data and size 0, so the caller has to check data().
 */
#include "slots.h"

#include <utility>

namespace hvelmora {

FrameBuffer::FrameBuffer(size_t size)
    : data_(static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE))),
      size_(data_ ? size : 0) {}

FrameBuffer::~FrameBuffer() {
    // MEM_RELEASE frees the whole region and requires the size 0.
    if (data_)
        VirtualFree(data_, 0, MEM_RELEASE);
}

FrameBuffer::FrameBuffer(FrameBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FrameBuffer& FrameBuffer::operator=(FrameBuffer&& other) noexcept {
    if (this != &other) {
        // Takes over the old region and frees it at the end of this block.
        FrameBuffer old(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

} // namespace hvelmora
