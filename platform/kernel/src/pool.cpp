// Nonpaged pool with tags: allocations are counted per tag so tests can see what is left.
#include "ntddk.h"

#include "velm/kernel/test_api.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

// Backs the pool routines with the C heap and keeps a record of each live block in one locked map,
// from which pool_bytes sums what a tag still holds. The recorded size is the one asked for, not
// the rounded one.
struct Block {
    size_t size;
    ULONG tag;
};

struct Pool {
    std::mutex lock;
    std::unordered_map<void*, Block> blocks;
};

Pool& pool() {
    // Never destroyed, so blocks can still be freed while static objects are being torn down.
    static auto* p = new Pool;
    return *p;
}

} // namespace

PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE, SIZE_T NumberOfBytes, ULONG Tag) {
    // aligned_alloc wants a multiple of the alignment: 20 bytes become 32, and 0 becomes 16.
    size_t rounded = NumberOfBytes ? (NumberOfBytes + 15) & ~size_t(15) : 16;
    void* p = std::aligned_alloc(16, rounded);
    if (!p)
        return nullptr;
    auto& pl = pool();
    std::lock_guard guard(pl.lock);
    pl.blocks[p] = {NumberOfBytes, Tag};
    return p;
}

PVOID NTAPI ExAllocatePool(POOL_TYPE PoolType, SIZE_T NumberOfBytes) {
    return ExAllocatePoolWithTag(PoolType, NumberOfBytes, 0x656E6F4E); // "None"
}

void NTAPI ExFreePoolWithTag(PVOID P, ULONG) {
    if (!P)
        return;
    {
        auto& pl = pool();
        std::lock_guard guard(pl.lock);
        // The record goes before the memory does; otherwise another thread could get the same
        // address and lose its new record here.
        pl.blocks.erase(P);
    }
    std::free(P);
}

void NTAPI ExFreePool(PVOID P) {
    ExFreePoolWithTag(P, 0);
}

namespace velm::kernel::test {

size_t pool_bytes(ULONG tag) {
    auto& pl = pool();
    std::lock_guard guard(pl.lock);
    size_t total = 0;
    // Tag 0 matches every block.
    for (auto& [p, b] : pl.blocks)
        if (tag == 0 || b.tag == tag)
            total += b.size;
    return total;
}

} // namespace velm::kernel::test
