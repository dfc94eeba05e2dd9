// Memory descriptor lists: locking gives every page a bus address until it is unlocked.
#include "bus_map.h"

#include <cstdlib>
#include <cstring>

// The page frame array lies behind the header in the same block, so one free releases both. With 4
// KB pages, 0x20 bytes at page offset 0xFF0 span two pages and get two entries.
PMDL NTAPI IoAllocateMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN, BOOLEAN, struct _IRP*) {
    ULONG pages = ADDRESS_AND_SIZE_TO_SPAN_PAGES(VirtualAddress, Length);
    size_t size = sizeof(MDL) + pages * sizeof(PFN_NUMBER);
    auto* mdl = static_cast<PMDL>(std::calloc(1, size));
    if (!mdl)
        return nullptr;
    // Size is a signed 16-bit field, so a larger list is capped; locking counts the pages from the
    // address and ByteCount instead.
    mdl->Size = (CSHORT)(size > 0x7FFF ? 0x7FFF : size);
    mdl->StartVa = PAGE_ALIGN(VirtualAddress);
    mdl->ByteOffset = BYTE_OFFSET(VirtualAddress);
    mdl->ByteCount = Length;
    return mdl;
}

void NTAPI IoFreeMdl(PMDL Mdl) {
    // Unlocking comes first because it reads the bus address from the array that is freed next.
    if (Mdl && (Mdl->MdlFlags & MDL_PAGES_LOCKED))
        MmUnlockPages(Mdl);
    std::free(Mdl);
}

void NTAPI MmProbeAndLockPages(PMDL Mdl, KPROCESSOR_MODE, LOCK_OPERATION) {
    void* va = MmGetMdlVirtualAddress(Mdl);
    uint64_t bus = velm::kernel::bus_map(va, Mdl->ByteCount);
    ULONG pages = ADDRESS_AND_SIZE_TO_SPAN_PAGES(va, Mdl->ByteCount);
    PPFN_NUMBER pfn = MmGetMdlPfnArray(Mdl);
    // The frames are consecutive: a bus address in page 0x12345 gives 0x12345, 0x12346 and so on.
    for (ULONG i = 0; i < pages; i++)
        pfn[i] = (PFN_NUMBER)((bus >> PAGE_SHIFT) + i);
    Mdl->MdlFlags |= MDL_PAGES_LOCKED;
}

void NTAPI MmUnlockPages(PMDL Mdl) {
    if (!(Mdl->MdlFlags & MDL_PAGES_LOCKED))
        return;
    velm::kernel::bus_unmap((uint64_t)MmGetMdlPfnArray(Mdl)[0] << PAGE_SHIFT);
    Mdl->MdlFlags &= ~MDL_PAGES_LOCKED;
}

void NTAPI MmBuildMdlForNonPagedPool(PMDL Mdl) {
    MmProbeAndLockPages(Mdl, KernelMode, IoModifyAccess);
    Mdl->MdlFlags |= MDL_SOURCE_IS_NONPAGED_POOL;
}

PVOID NTAPI MmMapLockedPagesForMdl(PMDL Mdl, ULONG) {
    // No second mapping is made; the system address is the buffer's own.
    Mdl->MappedSystemVa = MmGetMdlVirtualAddress(Mdl);
    Mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
    return Mdl->MappedSystemVa;
}
