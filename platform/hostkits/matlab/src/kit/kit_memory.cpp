// Kit memory: every block carries its size in front, so that what is outstanding can be counted.
#include "velm/imaqkit/kit_host.h"

#include <atomic>
#include <cstdlib>

namespace {

// The alignment pads the header to 16 bytes where size_t has 8, so the memory behind it stays as
// aligned as the block from malloc.
struct alignas(16) BlockHeader {
    size_t size;
};

// Each counter is exact, but the two are updated and read apart, so a reading taken while other
// threads allocate may not match up.
std::atomic<size_t> g_blocks{0};
std::atomic<size_t> g_bytes{0};
std::atomic<bool> g_refuse{false};

} // namespace

namespace imaqkit {

void* imaqmalloc(size_t size) {
    // Guards the sum below: SIZE_MAX plus a 16-byte header would wrap round to 15.
    if (g_refuse.load(std::memory_order_relaxed) || size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header)
        return nullptr;
    // A request for 0 bytes also gets a block, counted as one block of 0 bytes.
    header->size = size;
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    return header + 1;
}

void imaqfree(void* memory) {
    if (!memory)
        return;
    // Only memory from imaqmalloc() may come here, since the size is read from just in front of
    // it.
    BlockHeader* header = static_cast<BlockHeader*>(memory) - 1;
    g_blocks.fetch_sub(1, std::memory_order_relaxed);
    // The header goes with the block, so its size has to be read before the free.
    g_bytes.fetch_sub(header->size, std::memory_order_relaxed);
    std::free(header);
}

IMAQInterface::~IMAQInterface() = default;

void* IMAQInterface::operator new(size_t size) {
    if (void* memory = imaqmalloc(size))
        return memory;
    throw std::bad_alloc();
}

// A null result makes the new expression yield null without running the constructor, which callers
// using std::nothrow test for.
void* IMAQInterface::operator new(size_t size, const std::nothrow_t&) noexcept {
    return imaqmalloc(size);
}

void IMAQInterface::operator delete(void* memory) noexcept {
    imaqfree(memory);
}

// Called when a constructor throws after the nothrow new; an ordinary delete uses the form above.
void IMAQInterface::operator delete(void* memory, const std::nothrow_t&) noexcept {
    imaqfree(memory);
}

} // namespace imaqkit

namespace velm::imaqkit {

Allocations outstanding_allocations() {
    return {g_blocks.load(std::memory_order_relaxed), g_bytes.load(std::memory_order_relaxed)};
}

void refuse_allocations(bool refuse) {
    g_refuse.store(refuse, std::memory_order_relaxed);
}

} // namespace velm::imaqkit
