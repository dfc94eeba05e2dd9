// The grabs' callback, on the SDK's grab thread of each port: a frame or block is queued while
// recording, audio is played and video drawn into the host's preview.
#include "queue_lock.h"

#include <algorithm>

namespace {

// The frame decoded bottom-up as a 24-bit DIB and stretched into the preview's rectangle.
void DrawPreview(RecorderState& state, const ORVSDI_FrameInfo& info) {
    const RecorderPreview preview = state.Preview();
    const ORVSDI_CameraData data = state.m_CameraData;
    const int width = data.CameraStatus.Width;
    const int height = data.CameraStatus.Height;
    if (!preview.hWnd || width <= 0 || height <= 0)
        return;
    const int stride = ((width * 24 + 31) / 32) * 4;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(height) * SIZE_T(stride));
    if (!memory)
        return;
    auto* pixels = static_cast<BYTE*>(GlobalLock(memory));
    int bottomUp = -stride;
    if (pixels && ORVSDI_Decode(&data, info.lpRawBuffer, pixels + SIZE_T(height - 1) * stride,
                                &bottomUp, 2, nullptr, nullptr) == ORVSDI_STATUS_OK) {
        BITMAPINFO bitmap{};
        bitmap.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bitmap.bmiHeader.biWidth = width;
        bitmap.bmiHeader.biHeight = height;
        bitmap.bmiHeader.biPlanes = 1;
        bitmap.bmiHeader.biBitCount = 24;
        bitmap.bmiHeader.biCompression = BI_RGB;
        if (HDC dc = GetDC(preview.hWnd)) {
            SetStretchBltMode(dc, HALFTONE);
            StretchDIBits(dc, 0, 0, preview.rect[2], preview.rect[3], 0, 0, width, height, pixels,
                          &bitmap, DIB_RGB_COLORS, SRCCOPY);
            ReleaseDC(preview.hWnd, dc);
        }
    }
    if (pixels)
        GlobalUnlock(memory);
    GlobalFree(memory);
}

} // namespace

DWORD RecorderAudioBytes(const ORVSDI_FrameInfo& info, DWORD audioSampleFormat) {
    const ULONGLONG perSample = audioSampleFormat == AUDIO_FORMAT_24BIT   ? 6
                                : audioSampleFormat == AUDIO_FORMAT_16BIT ? 4
                                                                          : 0;
    return DWORD(std::min<ULONGLONG>(ULONGLONG(info.dwCount) * perSample, info.dwRawSize));
}

void RecorderCallbackEntry(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo) {
    auto* context = static_cast<RecorderStreamContext*>(pUserData);
    if (context && pFrameInfo)
        RecorderFrameCallback(context->pState, pFrameInfo, context->port);
}

// A record without data (a DMA error, the end of a grab) is neither queued, played nor drawn.
void RecorderFrameCallback(RecorderState* pState, const ORVSDI_FrameInfo* pFrameInfo, BYTE port) {
    if (!pState || !pFrameInfo || pFrameInfo->dwStatus != DMA_STATUS_OK || !pFrameInfo->lpRawBuffer)
        return;
    RecorderEnqueue(pState, pFrameInfo, port);
    if (port == 1) {
        const DWORD bytes = RecorderAudioBytes(*pFrameInfo, pState->m_CameraData.AudioSampleFormat);
        if (bytes)
            pState->m_WaveOut.Write(pFrameInfo->lpRawBuffer, bytes);
    } else {
        DrawPreview(*pState, *pFrameInfo);
    }
}

// The copy is made outside the lock; whether it is queued is decided under it, so a buffer
// copied while the recording stopped is dropped rather than left for the next one.
void RecorderEnqueue(RecorderState* pState, const ORVSDI_FrameInfo* pFrameInfo, BYTE port) {
    if (!pState || !pFrameInfo || pFrameInfo->dwStatus != DMA_STATUS_OK || !pFrameInfo->lpRawBuffer)
        return;
    RecorderState& state = *pState;
    const bool video = port == 0;
    bool recordVideo = false, recordAudio = false;
    {
        RecorderQueueLock lock(state);
        if (!state.m_bRecording)
            return;
        recordVideo = state.m_bRecordVideo;
        recordAudio = state.m_bRecordAudio;
    }
    if (!(video ? recordVideo : recordAudio)) {
        SetEvent(state.m_hQueuedEvent);
        return;
    }
    RecorderBuffer* buffer =
        RecorderBufferCopy(state.m_BufferPool, *pFrameInfo, state.m_CameraData, port);
    if (!buffer)
        return;
    {
        RecorderQueueLock lock(state);
        if (!state.m_bRecording) {
            RecorderBufferFree(state.m_BufferPool, buffer);
            return;
        }
        state.m_Queue.push_back(buffer);
    }
    SetEvent(state.m_hQueuedEvent);
    if (video || !recordVideo)
        SetEvent(state.m_hFrameEvent);
}
