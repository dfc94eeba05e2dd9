// Dropping a pin's allocator reference.
#pragma once

#include <strmif.h>

inline void release_allocator(IMemAllocator*& allocator) {
    if (allocator)
        allocator->Release();
    allocator = nullptr;
}

// Decommits the allocator, then drops it; a refused decommit keeps it.
inline HRESULT decommit_and_release(IMemAllocator*& allocator) {
    if (!allocator)
        return S_OK;
    HRESULT hr = allocator->Decommit();
    if (FAILED(hr))
        return hr;
    release_allocator(allocator);
    return S_OK;
}
