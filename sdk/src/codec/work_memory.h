// Work memory of the decoder and the image writers: blocks asked for in 64-bit sizes that are
// refused, never thrown, when they cannot be had.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvsdi {

class WorkMemory {
public:
    WorkMemory() = default;
    explicit WorkMemory(uint64_t bytes); // empty when the memory cannot be had
    ~WorkMemory();
    WorkMemory(WorkMemory&& other) noexcept;
    WorkMemory& operator=(WorkMemory&& other) noexcept;
    WorkMemory(const WorkMemory&) = delete;
    WorkMemory& operator=(const WorkMemory&) = delete;

    uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    void release();

    uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
};

// Per-thread memory kept between calls: at least `bytes`, or nullptr when it cannot be had.
uint8_t* thread_scratch(uint64_t bytes);

// A block of at least `bytes`: the one last given back when it is large enough (a new block costs
// a page fault per page on first touch), else a new one; empty when the memory cannot be had.
WorkMemory reused_memory(uint64_t bytes);
// Keeps `block` for the next reused_memory call; one block is kept, the larger one.
void give_back(WorkMemory block);

// Largest block the process hands out (the kept block is released); 0 means no limit beyond the
// system's (tests use it to make allocations fail).
void set_work_memory_limit(uint64_t bytes);

} // namespace orvsdi
