// Register access: MmMapIoSpace hands out an address range that is not memory; the
// READ_REGISTER_* and WRITE_REGISTER_* routines route accesses inside it to the card's window.
#include "checker.h"
#include "pnp.h"

#include "velm/sim/bus.h"

#include <cstdio>
#include <map>
#include <shared_mutex>
#include <sys/mman.h>

namespace velm::kernel {
namespace {

// Turns register accesses into reads and writes on a simulated card. MmMapIoSpace finds the window
// that holds a physical range, reserves addresses for it and records the pair in a map. The
// register routines pass their address and width to read64 or write_sized, where locate looks up
// the mapping and yields window and offset. The card is reached in whole 64-bit registers, so
// narrower accesses are cut out or merged here. A shared lock lets lookups run side by side;
// mapping and unmapping take it exclusively.
struct Mapping {
    // The length asked for, not rounded to pages, so an access behind it is reported even within
    // the last page.
    size_t length;
    // A mapping doesn't keep its card alive; once the card is gone, accesses count as outside
    // every window.
    std::weak_ptr<sim::PciDevice> pci;
    size_t window;
    uint64_t offset; // of the mapping inside the window
};

struct Mappings {
    std::shared_mutex lock;
    std::map<uintptr_t, Mapping> map;
};

Mappings& mappings() {
    static auto* m = new Mappings;
    return *m;
}

bool locate(const volatile void* address, size_t size, std::shared_ptr<sim::PciDevice>* pci,
            size_t* window, uint64_t* offset) {
    auto a = reinterpret_cast<uintptr_t>(address);
    auto& m = mappings();
    std::shared_lock guard(m.lock);
    // upper_bound gives the first mapping above the address, so the one before it is the only
    // candidate. For a mapping at 0x7000 of length 0x100, four bytes at 0x70FC fit, but at 0x70FE
    // they end at 0x7102 and are reported.
    auto it = m.map.upper_bound(a);
    if (it != m.map.begin()) {
        --it;
        if (a + size <= it->first + it->second.length && (*pci = it->second.pci.lock())) {
            *window = it->second.window;
            *offset = it->second.offset + (a - it->first);
            return true;
        }
    }
    char text[96];
    snprintf(text, sizeof(text), "register access at %p is outside every mapped window",
             (const void*)address);
    report(test::ReportKind::RegisterOutsideWindow, text);
    return false;
}

uint64_t read64(const volatile void* address, size_t size) {
    std::shared_ptr<sim::PciDevice> pci;
    size_t window;
    uint64_t offset;
    if (!locate(address, size, &pci, &window, &offset))
        return ~0ull;
    uint64_t base = offset & ~7ull;
    // For offset 0x14, base is 0x10 and the value moves down by 32 bits. The upper bits may hold
    // neighbouring data, which the narrower READ_REGISTER routines cast away.
    return pci->read64(window, base) >> ((offset - base) * 8);
}

void write_sized(volatile void* address, size_t size, uint64_t value) {
    std::shared_ptr<sim::PciDevice> pci;
    size_t window;
    uint64_t offset;
    if (!locate(address, size, &pci, &window, &offset))
        return;
    if (size == 8 && (offset & 7) == 0) {
        pci->write64(window, offset, value);
        return;
    }
    // Narrower writes merge into the 64-bit register that holds them.
    uint64_t base = offset & ~7ull;
    unsigned shift = (unsigned)(offset - base) * 8;
    // For two bytes at offset 0x12, shift is 16 and mask 0xFFFF0000. Size 8 is a case of its own
    // because shifting a 64-bit value by 64 is undefined.
    uint64_t mask = (size == 8 ? ~0ull : ((1ull << (size * 8)) - 1)) << shift;
    uint64_t old = pci->read64(window, base);
    pci->write64(window, base, (old & ~mask) | ((value << shift) & mask));
}

} // namespace

void registers_reset() {
    auto& m = mappings();
    std::unique_lock guard(m.lock);
    for (auto& [va, mapping] : m.map)
        munmap(reinterpret_cast<void*>(va), mapping.length);
    m.map.clear();
}

} // namespace velm::kernel

using namespace velm::kernel;

PVOID NTAPI MmMapIoSpace(PHYSICAL_ADDRESS PhysicalAddress, SIZE_T NumberOfBytes,
                         MEMORY_CACHING_TYPE) {
    if (!pnp() || NumberOfBytes == 0)
        return nullptr;
    uint64_t phys = (uint64_t)PhysicalAddress.QuadPart;
    for (auto& node : pnp()->nodes()) {
        for (size_t w = 0; w < node->windows.size(); w++) {
            const Window& win = node->windows[w];
            // The whole range must lie in one window; a range that only overlaps it is passed
            // over.
            if (phys < win.physical || phys + NumberOfBytes > win.physical + win.size)
                continue;
            size_t length = (NumberOfBytes + 0xFFF) & ~(size_t)0xFFF;
            // With PROT_NONE a plain access through the pointer faults, so the driver has to use
            // the register routines.
            void* va = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                            -1, 0);
            if (va == MAP_FAILED)
                return nullptr;
            auto& m = mappings();
            std::unique_lock guard(m.lock);
            m.map[reinterpret_cast<uintptr_t>(va)] = {NumberOfBytes, node->pci, w,
                                                      phys - win.physical};
            return va;
        }
    }
    return nullptr;
}

// The address must be the exact one that MmMapIoSpace returned; others are ignored. The recorded
// length is used, not the caller's.
void NTAPI MmUnmapIoSpace(PVOID BaseAddress, SIZE_T) {
    auto& m = mappings();
    std::unique_lock guard(m.lock);
    auto it = m.map.find(reinterpret_cast<uintptr_t>(BaseAddress));
    if (it == m.map.end())
        return;
    munmap(BaseAddress, (it->second.length + 0xFFF) & ~(size_t)0xFFF);
    m.map.erase(it);
}

UCHAR NTAPI READ_REGISTER_UCHAR(volatile UCHAR* Register) {
    return (UCHAR)read64(Register, 1);
}
USHORT NTAPI READ_REGISTER_USHORT(volatile USHORT* Register) {
    return (USHORT)read64(Register, 2);
}
ULONG NTAPI READ_REGISTER_ULONG(volatile ULONG* Register) {
    return (ULONG)read64(Register, 4);
}
ULONG64 NTAPI READ_REGISTER_ULONG64(volatile ULONG64* Register) {
    return read64(Register, 8);
}
void NTAPI WRITE_REGISTER_UCHAR(volatile UCHAR* Register, UCHAR Value) {
    write_sized(Register, 1, Value);
}
void NTAPI WRITE_REGISTER_USHORT(volatile USHORT* Register, USHORT Value) {
    write_sized(Register, 2, Value);
}
void NTAPI WRITE_REGISTER_ULONG(volatile ULONG* Register, ULONG Value) {
    write_sized(Register, 4, Value);
}
void NTAPI WRITE_REGISTER_ULONG64(volatile ULONG64* Register, ULONG64 Value) {
    write_sized(Register, 8, Value);
}

// Count is in elements, here and in the routines below, and each element is a separate access with
// its own lookup.
void NTAPI READ_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, PUCHAR Buffer, ULONG Count) {
    for (ULONG i = 0; i < Count; i++)
        Buffer[i] = READ_REGISTER_UCHAR(Register + i);
}
void NTAPI READ_REGISTER_BUFFER_ULONG(volatile ULONG* Register, PULONG Buffer, ULONG Count) {
    for (ULONG i = 0; i < Count; i++)
        Buffer[i] = READ_REGISTER_ULONG(Register + i);
}
void NTAPI READ_REGISTER_BUFFER_ULONG64(volatile ULONG64* Register, PULONG64 Buffer, ULONG Count) {
    for (ULONG i = 0; i < Count; i++)
        Buffer[i] = READ_REGISTER_ULONG64(Register + i);
}
// Each byte is a read and a merged write of its 64-bit register, so eight bytes in one register
// make eight such pairs.
void NTAPI WRITE_REGISTER_BUFFER_UCHAR(volatile UCHAR* Register, PUCHAR Buffer, ULONG Count) {
    for (ULONG i = 0; i < Count; i++)
        WRITE_REGISTER_UCHAR(Register + i, Buffer[i]);
}
void NTAPI WRITE_REGISTER_BUFFER_ULONG(volatile ULONG* Register, PULONG Buffer, ULONG Count) {
    for (ULONG i = 0; i < Count; i++)
        WRITE_REGISTER_ULONG(Register + i, Buffer[i]);
}
// Aligned elements are written whole, without the register being read first.
void NTAPI WRITE_REGISTER_BUFFER_ULONG64(volatile ULONG64* Register, PULONG64 Buffer, ULONG Count) {
    for (ULONG i = 0; i < Count; i++)
        WRITE_REGISTER_ULONG64(Register + i, Buffer[i]);
}
