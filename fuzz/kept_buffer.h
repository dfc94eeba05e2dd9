// A heap buffer kept from one input to the next and grown to the largest size asked for: a
// fresh one per input costs an allocation, a page fault per page and a fill. Only the size of the
// current input is addressable; the rest is poisoned, so that the sanitizer still catches a read
// or write past that size (and before the start, in the allocation's own left redzone).
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velm::fuzz {

class KeptBuffer {
public:
    KeptBuffer() = default;
    ~KeptBuffer() { ASAN_UNPOISON_MEMORY_REGION(data_.get(), capacity_); }
    KeptBuffer(const KeptBuffer&) = delete;
    KeptBuffer& operator=(const KeptBuffer&) = delete;

    // The buffer with exactly `size` addressable bytes; its content is what the last input left.
    uint8_t* take(size_t size) {
        if (size > capacity_) {
            ASAN_UNPOISON_MEMORY_REGION(data_.get(), capacity_);
            data_.reset(new uint8_t[size]);
            capacity_ = size;
        }
        ASAN_UNPOISON_MEMORY_REGION(data_.get(), size);
        ASAN_POISON_MEMORY_REGION(data_.get() + size, capacity_ - size);
        return data_.get();
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_ = 0;
};

} // namespace velm::fuzz
