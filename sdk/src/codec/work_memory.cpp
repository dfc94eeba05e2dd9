/*
 * Hands out 64-byte aligned blocks that come back empty instead of throwing. Each thread can keep
 * a scratch block of its own, while one spare block, guarded by a mutex, passes between callers of
 * reused_memory and give_back. Both routes check the same process-wide limit before they reuse or
 * allocate.
 */
#include "work_memory.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace orvsdi {

namespace {

constexpr std::align_val_t kAlignment{64};
std::atomic<uint64_t> g_limit{0};

bool allowed(uint64_t bytes) {
    const uint64_t limit = g_limit.load(std::memory_order_relaxed);
    return bytes <= SIZE_MAX && (limit == 0 || bytes <= limit);
}

std::mutex g_kept_mutex;
WorkMemory g_kept;

} // namespace

WorkMemory::WorkMemory(uint64_t bytes) {
    if (!allowed(bytes))
        return;
    data_ = static_cast<uint8_t*>(
        ::operator new(static_cast<size_t>(bytes ? bytes : 1), kAlignment, std::nothrow));
    // A failed allocation leaves the size at 0, so the size never promises bytes that are not
    // there.
    if (data_)
        size_ = bytes;
}

WorkMemory::~WorkMemory() {
    release();
}

WorkMemory::WorkMemory(WorkMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

WorkMemory& WorkMemory::operator=(WorkMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void WorkMemory::release() {
    if (data_)
        ::operator delete(data_, kAlignment);
    data_ = nullptr;
    size_ = 0;
}

uint8_t* thread_scratch(uint64_t bytes) {
    thread_local WorkMemory kept;
    if (!allowed(bytes))
        return nullptr;
    if (kept.size() < bytes) {
        kept = WorkMemory(); // give the old block back before asking for a larger one
        kept = WorkMemory(bytes);
    }
    return kept ? kept.data() : nullptr;
}

WorkMemory reused_memory(uint64_t bytes) {
    if (!allowed(bytes))
        return {};
    {
        std::lock_guard lock(g_kept_mutex);
        // Moving out empties g_kept under the lock, so no two callers can get the same block.
        if (g_kept.size() >= bytes)
            return std::move(g_kept);
    }
    return WorkMemory(bytes);
}

// A block that is not larger than the kept one is freed when the parameter goes out of scope.
void give_back(WorkMemory block) {
    std::lock_guard lock(g_kept_mutex);
    if (block.size() > g_kept.size())
        g_kept = std::move(block);
}

void set_work_memory_limit(uint64_t bytes) {
    g_limit.store(bytes, std::memory_order_relaxed);
    // Declared before the lock and so destroyed after it: the old block is freed with the mutex
    // already released.
    WorkMemory released;
    std::lock_guard lock(g_kept_mutex);
    released = std::move(g_kept);
}

} // namespace orvsdi
