#include "recorder.h"

#include <cstring>
#include <new>

RecorderBuffer* RecorderBufferCopy(const ORVSDI_FrameInfo& info, const ORVSDI_CameraData& data,
                                   BYTE port) {
    void* copy = VirtualAlloc(nullptr, info.dwRawSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!copy)
        return nullptr;
    auto* buffer = new (std::nothrow) RecorderBuffer{info, data, port};
    if (!buffer) {
        VirtualFree(copy, 0, MEM_RELEASE);
        return nullptr;
    }
    std::memcpy(copy, info.lpRawBuffer, info.dwRawSize);
    buffer->info.lpRawBuffer = copy;
    return buffer;
}

void RecorderBufferFree(RecorderBuffer* buffer) {
    if (!buffer)
        return;
    VirtualFree(buffer->info.lpRawBuffer, 0, MEM_RELEASE);
    delete buffer;
}
