// VirtualAlloc and VirtualFree on anonymous mappings. Regions start on the Windows allocation
// granularity (64 KiB); committing fails up front when the system cannot back the pages, where
// Linux would otherwise promise them and kill the process later.
#include "system_internal.h"

#include "memoryapi.h"

#include "handleapi.h"

#include <map>
#include <mutex>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Hands out address ranges from mmap and records each by its base in a map guarded by one mutex.
// VirtualAlloc without an address reserves a new region and can commit it in the same call; with
// an address it commits pages inside an existing region. Reserved pages are PROT_NONE, and
// committing is an mprotect after a check of available memory. VirtualFree either unmaps a whole
// region or empties pages and makes them inaccessible again. Which pages are committed is not
// recorded; their protection is the only trace.
constexpr uintptr_t kGranularity = 0x10000;

struct Regions {
    std::mutex lock;
    // Must stay ordered, because find_region looks up the nearest base below an address.
    std::map<uintptr_t, size_t> sizes; // base -> size of every reserved region
};

Regions& regions() {
    static auto* r = new Regions;
    return *r;
}

size_t page_size() {
    return size_t(sysconf(_SC_PAGESIZE));
}

// A multiple of `to` stays as it is: 0x20000 remains 0x20000, while 0x12345 goes up to 0x20000.
// The addition can wrap for values near the top of the range, so callers compare the result.
uintptr_t round_up(uintptr_t v, uintptr_t to) {
    return (v + to - 1) / to * to;
}
uintptr_t round_down(uintptr_t v, uintptr_t to) {
    return v / to * to;
}

// Matches the whole value, so a protection combined with a modifier flag yields nullopt, which
// VirtualAlloc reports as ERROR_INVALID_PARAMETER. The write-copy kinds become plain read-write.
std::optional<int> protection(DWORD protect) {
    switch (protect) {
    case PAGE_NOACCESS:
        return PROT_NONE;
    case PAGE_READONLY:
        return PROT_READ;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
        return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE:
    case PAGE_EXECUTE_READ:
        return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
        return PROT_READ | PROT_WRITE | PROT_EXEC;
    default:
        return std::nullopt;
    }
}

// If the available memory cannot be read, the commit is let through; unreadable swap counts as 0.
bool can_commit(size_t bytes) {
    auto available = velm::win32::meminfo_bytes("MemAvailable");
    return !available || bytes <= *available + velm::win32::meminfo_bytes("SwapFree").value_or(0);
}

// Reserves `size` bytes at a 64 KiB boundary; 0 on failure.
uintptr_t reserve(size_t size) {
    // mmap only aligns to pages, so 64 KiB extra guarantees an aligned base inside the span. For
    // size 0x3000 and a mapping at 0x12000, the span ends at 0x25000 and the base is 0x20000;
    // 0x12000-0x20000 and 0x23000-0x25000 are given back.
    size_t span = size + kGranularity;
    void* p = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return 0;
    uintptr_t start = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = round_up(start, kGranularity);
    if (base > start)
        munmap(p, base - start);
    uintptr_t end = start + span;
    if (end > base + size)
        munmap(reinterpret_cast<void*>(base + size), end - (base + size));
    return base;
}

// The region that holds [begin, end), with the lock held.
std::map<uintptr_t, size_t>::iterator find_region(Regions& r, uintptr_t begin, uintptr_t end) {
    // upper_bound finds the first region starting after `begin`, so the one before it is the only
    // candidate. With a region at 0x20000 of size 0x3000, a range ending at 0x24000 is refused,
    // even if another region follows directly.
    auto it = r.sizes.upper_bound(begin);
    if (it == r.sizes.begin())
        return r.sizes.end();
    --it;
    return end <= it->first + it->second ? it : r.sizes.end();
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

LPVOID commit(Regions& r, uintptr_t address, size_t size, int prot) {
    // Every page the range touches is committed. With 4 KiB pages, address 0x20ff0 and size 0x20
    // cover 0x20000 to 0x22000, and the result is 0x20000 rather than the address passed in.
    // Committing again keeps the contents and only changes the protection.
    uintptr_t begin = round_down(address, page_size());
    uintptr_t end = round_up(address + size, page_size());
    if (find_region(r, begin, end) == r.sizes.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return nullptr;
    }
    if (!can_commit(end - begin) || mprotect(reinterpret_cast<void*>(begin), end - begin, prot)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return reinterpret_cast<LPVOID>(begin);
}

} // namespace

LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType,
                           DWORD flProtect) {
    auto prot = protection(flProtect);
    bool known_type = (flAllocationType & (MEM_COMMIT | MEM_RESERVE)) != 0 &&
                      (flAllocationType & ~DWORD(MEM_COMMIT | MEM_RESERVE)) == 0;
    if (dwSize == 0 || !prot || !known_type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& r = regions();
    std::lock_guard lock(r.lock);
    if (lpAddress) {
        if (flAllocationType & MEM_RESERVE) { // reserving at a chosen address is not offered
            SetLastError(ERROR_INVALID_ADDRESS);
            return nullptr;
        }
        return commit(r, reinterpret_cast<uintptr_t>(lpAddress), dwSize, *prot);
    }
    size_t size = round_up(dwSize, page_size());
    // Rounding a size near the maximum wraps to a small number, which the first comparison
    // catches.
    if (size < dwSize || ((flAllocationType & MEM_COMMIT) && !can_commit(size))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    uintptr_t base = reserve(size);
    // A reserve without commit leaves the pages PROT_NONE; flProtect is then validated but not
    // applied. If mprotect fails, the mapping is not recorded yet, so it has to be unmapped here.
    if (!base || ((flAllocationType & MEM_COMMIT) &&
                  mprotect(reinterpret_cast<void*>(base), size, *prot) != 0)) {
        if (base)
            munmap(reinterpret_cast<void*>(base), size);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    r.sizes[base] = size;
    return reinterpret_cast<LPVOID>(base);
}

BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
    uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
    auto& r = regions();
    std::lock_guard lock(r.lock);
    if (dwFreeType == MEM_RELEASE) {
        // A release takes the whole region: the size must be 0 and the address must be the exact
        // base.
        if (dwSize != 0)
            return fail(ERROR_INVALID_PARAMETER);
        auto it = r.sizes.find(address);
        if (it == r.sizes.end())
            return fail(ERROR_INVALID_ADDRESS);
        munmap(lpAddress, it->second);
        r.sizes.erase(it);
        return TRUE;
    }
    if (dwFreeType != MEM_DECOMMIT)
        return fail(ERROR_INVALID_PARAMETER);
    auto whole = r.sizes.find(address);
    uintptr_t begin = round_down(address, page_size());
    // Size 0 at a region's base means the whole region. At a page-aligned address further in, it
    // gives an empty range, which the check below rejects.
    uintptr_t end = dwSize == 0 && whole != r.sizes.end() ? address + whole->second
                                                          : round_up(address + dwSize, page_size());
    if (end <= begin || find_region(r, begin, end) == r.sizes.end())
        return fail(ERROR_INVALID_ADDRESS);
    // Dropped pages read as zero when committed again.
    void* p = reinterpret_cast<void*>(begin);
    madvise(p, end - begin, MADV_DONTNEED);
    // The region stays in the map, so its addresses remain reserved and can be committed again.
    mprotect(p, end - begin, PROT_NONE);
    return TRUE;
}

// The simulated card reaches memory through the kernel layer, so pinning pages adds nothing.
BOOL WINAPI VirtualLock(LPVOID, SIZE_T) {
    return TRUE;
}
BOOL WINAPI VirtualUnlock(LPVOID, SIZE_T) {
    return TRUE;
}
