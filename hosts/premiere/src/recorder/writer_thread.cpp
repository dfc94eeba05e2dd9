// The writer thread of a recording: it drains the queue into the movie writer, decoding each
// video frame on the way, until the stop, after which it writes what is left.
#include "queue_lock.h"

#include "TalMovieMaker.h"

#include <objbase.h>

namespace {

RecorderBuffer* TakeFront(RecorderState& state) {
    // The lock covers only the pop, not the decoding and writing that follow. The caller owns the
    // buffer from here and must free it into the pool.
    RecorderQueueLock lock(state);
    if (state.m_Queue.empty())
        return nullptr;
    RecorderBuffer* buffer = state.m_Queue.front();
    state.m_Queue.pop_front();
    return buffer;
}

void WriteAudio(RecorderState& state, const RecorderBuffer& buffer) {
    const DWORD bytes = RecorderAudioBytes(buffer.info, buffer.cameraData.AudioSampleFormat);
    // The index advances even when the block has no bytes to write, so the blocks after it keep
    // their own times.
    const ULONGLONG index = state.m_AudioIndex++;
    if (bytes)
        TalMovieMakerAddAudioSample2(state.m_uMovieId, buffer.info.lpRawBuffer, bytes,
                                     RecorderTime(index, state.m_dwRecordFps), index);
}

// YCrCb frames become 8-bit YCrCb top-down (YUY2), RGB frames a bottom-up BGR bitmap.
void WriteVideo(RecorderState& state, const RecorderBuffer& buffer) {
    const ORVSDI_CameraData& data = buffer.cameraData;
    static constexpr int kBytes[] = {4, 2, 3};
    const ULONGLONG index = state.m_VideoIndex++;
    if (data.PixelFormat > PIXEL_FORMAT_RGB_24BIT)
        return;
    const int width = data.CameraStatus.Width;
    const int height = data.CameraStatus.Height;
    // Rows are padded to a multiple of four bytes: 10 RGB pixels take 30 bytes and get a stride of
    // 32.
    const int stride = ((width * kBytes[data.PixelFormat] * 8 + 31) / 32) * 4;
    const SIZE_T size = SIZE_T(height) * SIZE_T(stride);
    HGLOBAL memory = size ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    if (!memory)
        return;
    if (auto* pixels = static_cast<BYTE*>(GlobalLock(memory))) {
        const bool rgb = data.PixelFormat == PIXEL_FORMAT_RGB_24BIT;
        int outStride = rgb ? -stride : stride;
        // RGB decoding starts at the last row and steps back by the negative stride; at 720 x 576
        // it starts at offset 575 * 2160 = 1,242,000.
        BYTE* out = rgb ? pixels + SIZE_T(height - 1) * stride : pixels;
        if (ORVSDI_Decode(&data, buffer.info.lpRawBuffer, out, &outStride, rgb ? 2 : 1, nullptr,
                          nullptr) == ORVSDI_STATUS_OK)
            TalMovieMakerAddMovieFrame2(state.m_uMovieId, pixels, UINT(size),
                                        RecorderTime(index, state.m_dwRecordFps), index);
        GlobalUnlock(memory);
    }
    GlobalFree(memory);
}

void Drain(RecorderState& state) {
    while (RecorderBuffer* buffer = TakeFront(state)) {
        if (buffer->port == 1)
            WriteAudio(state, *buffer);
        else
            WriteVideo(state, *buffer);
        RecorderBufferFree(state.m_BufferPool, buffer);
    }
}

} // namespace

// Counts 100,000,000 units to the second, from the index itself so that rounding does not add up.
// The division truncates before the factor of 10: index 1 at 30 is 333,333 * 10 = 3,333,330.
ULONGLONG RecorderTime(ULONGLONG index, DWORD fps) {
    return fps ? 10 * (index * 10'000'000ull / fps) : 0;
}

DWORD WINAPI RecorderWriterThread(LPVOID pParam) {
    auto& state = *static_cast<RecorderState*>(pParam);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ResetEvent(state.m_hWriterDoneEvent);
    state.m_VideoIndex = 0;
    state.m_AudioIndex = 0;
    const HANDLE events[] = {state.m_hQueuedEvent, state.m_hStopEvent};
    for (;;) {
        const DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        // Draining before the check for the stop writes what was queued by then. One wake can
        // stand for several buffers, since setting an already set event adds nothing.
        Drain(state);
        if (woken != WAIT_OBJECT_0)
            break; // the stop, or a failed wait
    }
    SetEvent(state.m_hWriterDoneEvent);
    CoUninitialize();
    return 0;
}
