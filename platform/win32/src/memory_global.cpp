// The GlobalAlloc and LocalAlloc families (one implementation) and the process heap. Every
// block is registered, so a stale or foreign handle fails with ERROR_INVALID_HANDLE.
#include "memoryapi.h"

#include "handleapi.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Serves the Global and Local functions from malloc or calloc plus a registry keyed by handle
// value. mem_alloc adds an entry, the lock, unlock and size calls reach it through with_block, and
// mem_free takes it out before freeing the memory. A fixed block's handle is its address, while a
// moveable block's handle is tagged and has to be locked to get the pointer. The Heap functions
// bypass the registry: they check the heap handle and go straight to the C allocator.
struct Block {
    void* data;
    // The size asked for, so a zero-byte block reports 0 although one byte is allocated.
    SIZE_T size;
    // Outstanding mem_lock calls; stays 0 for a fixed block.
    UINT locks;
    bool moveable;
};

struct Blocks {
    std::mutex lock;
    std::unordered_map<uintptr_t, Block> map;
};

Blocks& blocks() {
    static auto* b = new Blocks;
    return *b;
}

// A moveable block's handle is its address with bit 1 set, which no fixed block can have.
constexpr uintptr_t kMoveableTag = 2;

uintptr_t key_of(HANDLE h) {
    return reinterpret_cast<uintptr_t>(h);
}

HANDLE mem_alloc(UINT flags, SIZE_T bytes) {
    // malloc(0) may return null, which would be taken for exhausted memory, so an empty request
    // gets one byte.
    void* data = (flags & GMEM_ZEROINIT) ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bool moveable = (flags & GMEM_MOVEABLE) != 0;
    // malloc aligns beyond 4 bytes, so bit 1 is free: data at 0x5000 gives the moveable handle
    // 0x5002.
    uintptr_t key = reinterpret_cast<uintptr_t>(data) | (moveable ? kMoveableTag : 0);
    auto& b = blocks();
    std::lock_guard lock(b.lock);
    b.map[key] = Block{data, bytes, 0, moveable};
    return reinterpret_cast<HANDLE>(key);
}

// Runs `f` on the handle's block with the lock held; `fallback` with ERROR_INVALID_HANDLE when
// the handle names no block.
template <class R, class F> R with_block(HANDLE h, R fallback, F f) {
    auto& b = blocks();
    std::lock_guard lock(b.lock);
    auto it = b.map.find(key_of(h));
    if (it == b.map.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return fallback;
    }
    // The mutex is not recursive, so `f` must not call back into the registry functions.
    return f(it->second);
}

// The data never moves, so repeated locks return the same pointer; only the count changes.
LPVOID mem_lock(HANDLE h) {
    return with_block(h, LPVOID(nullptr), [](Block& block) {
        if (block.moveable)
            ++block.locks;
        return block.data;
    });
}

BOOL mem_unlock(HANDLE h) {
    return with_block(h, BOOL(FALSE), [](Block& block) -> BOOL {
        if (!block.moveable)
            return TRUE;
        if (block.locks == 0) {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
        // After two locks, the first unlock leaves 1 and returns TRUE. The second reaches 0 and
        // returns FALSE with NO_ERROR, which is how a caller tells full release from failure.
        if (--block.locks > 0)
            return TRUE;
        SetLastError(NO_ERROR);
        return FALSE;
    });
}

SIZE_T mem_size(HANDLE h) {
    return with_block(h, SIZE_T(0), [](Block& block) { return block.size; });
}

// Returns null on success, and for a null handle; a failed call returns the handle itself.
HANDLE mem_free(HANDLE h) {
    if (!h)
        return nullptr;
    void* data;
    {
        auto& b = blocks();
        std::lock_guard lock(b.lock);
        auto it = b.map.find(key_of(h));
        if (it == b.map.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return h;
        }
        data = it->second.data;
        // The entry goes before the memory. Were free first, another thread could receive the same
        // address and register it, and this erase would remove that new entry.
        b.map.erase(it);
    }
    free(data);
    return nullptr;
}

// The one process heap; its handle only has to be recognisable.
int g_process_heap;

} // namespace

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    return mem_alloc(uFlags, dwBytes);
}
LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    return mem_lock(hMem);
}
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    return mem_unlock(hMem);
}
SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    return mem_size(hMem);
}
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    return mem_free(hMem);
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    return mem_alloc(uFlags, uBytes);
}
LPVOID WINAPI LocalLock(HLOCAL hMem) {
    return mem_lock(hMem);
}
BOOL WINAPI LocalUnlock(HLOCAL hMem) {
    return mem_unlock(hMem);
}
SIZE_T WINAPI LocalSize(HLOCAL hMem) {
    return mem_size(hMem);
}
HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    return mem_free(hMem);
}

HANDLE WINAPI GetProcessHeap(void) {
    return &g_process_heap;
}

LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
    if (hHeap != GetProcessHeap()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    SIZE_T n = dwBytes ? dwBytes : 1;
    void* p = (dwFlags & HEAP_ZERO_MEMORY) ? calloc(1, n) : malloc(n);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

BOOL WINAPI HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
    if (hHeap != GetProcessHeap()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    free(lpMem);
    return TRUE;
}
