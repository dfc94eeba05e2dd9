/*
 * Wraps VirtualAlloc and VirtualFree to keep the set of base addresses still held. Each call first
 * goes to the next definition in the search order, and the set changes only if that succeeded. One
 * lock guards the changes and the count.
 */
#include "virtual_regions.h"

#include <windows.h>

#include <dlfcn.h>

#include <mutex>
#include <set>

namespace halcon_test {
namespace {

struct Regions {
    std::mutex lock;
    std::set<void*> live;
};

Regions& regions() {
    // Never deleted, so calls made during the exit of the process still find the set and its lock.
    static auto* r = new Regions;
    return *r;
}

template <class Function> Function next(const char* name) {
    // RTLD_NEXT looks past this program's own definition, which would otherwise call itself.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

size_t live_virtual_regions() {
    std::lock_guard guard(regions().lock);
    return regions().live.size();
}

} // namespace halcon_test

extern "C" __attribute__((visibility("default"))) LPVOID WINAPI VirtualAlloc(LPVOID lpAddress,
                                                                             SIZE_T dwSize,
                                                                             DWORD flAllocationType,
                                                                             DWORD flProtect) {
    using Alloc = LPVOID (*)(LPVOID, SIZE_T, DWORD, DWORD);
    static const Alloc real = halcon_test::next<Alloc>("VirtualAlloc");
    LPVOID base = real(lpAddress, dwSize, flAllocationType, flProtect);
    // A call with an address, such as a commit inside a reserved region, adds no entry.
    if (base && !lpAddress) {
        std::lock_guard guard(halcon_test::regions().lock);
        halcon_test::regions().live.insert(base);
    }
    return base;
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI VirtualFree(LPVOID lpAddress,
                                                                          SIZE_T dwSize,
                                                                          DWORD dwFreeType) {
    using Free = BOOL (*)(LPVOID, SIZE_T, DWORD);
    static const Free real = halcon_test::next<Free>("VirtualFree");
    const BOOL freed = real(lpAddress, dwSize, dwFreeType);
    // MEM_DECOMMIT leaves the region reserved, so it still counts.
    if (freed && dwFreeType == MEM_RELEASE) {
        std::lock_guard guard(halcon_test::regions().lock);
        halcon_test::regions().live.erase(lpAddress);
    }
    return freed;
}
