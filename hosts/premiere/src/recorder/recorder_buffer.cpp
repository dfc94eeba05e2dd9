/*
 * Gives each recorded frame or audio block its own copy, in memory that is recycled by exact size.
 * A copy takes its region from the pool, and freeing the buffer gives the region back. The pool
 * has its own mutex because copies are made outside the queue lock; buffers may be freed while the
 * queue lock is held, so pool code must not take that lock.
 */
#include "recorder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

RecorderBufferPool::~RecorderBufferPool() {
    Release();
}

void* RecorderBufferPool::Take(SIZE_T size) {
    {
        std::lock_guard guard(m_Lock);
        // The latest kept first: its pages are the likeliest still in the cache.
        const auto kept = std::find_if(m_Kept.rbegin(), m_Kept.rend(), [size](const auto& region) {
            return region.second == size;
        });
        if (kept != m_Kept.rend()) {
            void* data = kept->first;
            // A reverse iterator's base points one element further on, so it is advanced first to
            // make the erase hit the region found.
            m_Kept.erase(std::next(kept).base());
            return data;
        }
    }
    // A size of 0 fails here and gives null.
    return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void RecorderBufferPool::Give(void* data, SIZE_T size) {
    if (!data)
        return;
    {
        std::lock_guard guard(m_Lock);
        // Counted under the same lock as the insertion, so with eight regions of a size kept, a
        // ninth is freed.
        const auto sameSize =
            std::count_if(m_Kept.begin(), m_Kept.end(),
                          [size](const auto& region) { return region.second == size; });
        if (size_t(sameSize) < kKeptPerSize) {
            m_Kept.emplace_back(data, size);
            return;
        }
    }
    VirtualFree(data, 0, MEM_RELEASE);
}

void RecorderBufferPool::Release() {
    // Swapping the list out keeps the lock short, and the regions are freed after it is released.
    std::vector<std::pair<void*, SIZE_T>> kept;
    {
        std::lock_guard guard(m_Lock);
        kept.swap(m_Kept);
    }
    for (const auto& region : kept)
        VirtualFree(region.first, 0, MEM_RELEASE);
}

RecorderBuffer* RecorderBufferCopy(RecorderBufferPool& pool, const ORVSDI_FrameInfo& info,
                                   const ORVSDI_CameraData& data, BYTE port) {
    void* copy = pool.Take(info.dwRawSize);
    if (!copy)
        return nullptr;
    auto* buffer = new (std::nothrow) RecorderBuffer{info, data, port};
    if (!buffer) {
        pool.Give(copy, info.dwRawSize);
        return nullptr;
    }
    std::memcpy(copy, info.lpRawBuffer, info.dwRawSize);
    // Until here the record still points at the grab's own data.
    buffer->info.lpRawBuffer = copy;
    return buffer;
}

void RecorderBufferFree(RecorderBufferPool& pool, RecorderBuffer* buffer) {
    if (!buffer)
        return;
    // dwRawSize must still be the size passed to Take, as the pool matches regions by it.
    pool.Give(buffer->info.lpRawBuffer, buffer->info.dwRawSize);
    delete buffer;
}
