// The live frame path: the SDK's grab callback, the copy into the frame holder, the decode on the
// thread pool and the frame-ready message. Grab threads never wait for the display.
#include "frame/main_frame.h"

#include <cstring>

namespace {

// Tries the display mutex without waiting.
bool TryLock(HANDLE hMutex) {
    return WaitForSingleObject(hMutex, 0) == WAIT_OBJECT_0;
}

} // namespace

// Static because the SDK takes a plain function pointer; the context brings back the window and
// tells video from audio.
void CMainFrame::GrabCallback(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo) {
    auto* context = static_cast<GrabContext*>(pUserData);
    if (context && pFrameInfo)
        context->pFrame->OnFrameReady(*pFrameInfo, context->nKind);
}

void CMainFrame::OnFrameReady(const ORVSDI_FrameInfo& info, DWORD nKind) {
    if (info.dwStatus == DMA_STATUS_DICONNECTED) {
        // Posted instead of handled here, so the button and ports are changed by the window's own
        // thread.
        PostMessage(WM_FRAME_READY, DMA_STATUS_DICONNECTED, info.dwTimeStamp);
        return;
    }
    if (info.dwStatus != DMA_STATUS_OK)
        return;
    // When the display is busy the signal check is skipped and the block goes on, so a slow redraw
    // does not cost the capture a frame.
    if (TryLock(m_mtxDisplay)) {
        const bool known = m_Holder.HasSignal();
        // Asks for a status poll at once instead of waiting for the timer's next tick.
        if (!known)
            PostMessage(WM_TIMER, IDT_CAMERA_STATUS);
        ReleaseMutex(m_mtxDisplay);
        if (!known)
            return;
    }

    // Comes before the freeze, preview and display checks, so none of them can keep a block from
    // the capture.
    QueueCaptureFrame(info, nKind);
    // The live window stays frozen during a capture that asks for it.
    if (m_CaptureSettingsDlg.IsCapturing() && m_CaptureSettingsDlg.m_pCurrentOptions->FreezeLive)
        return;
    if (nKind == GRAB_KIND_AUDIO) {
        if (m_CameraParamsDlg.IsAudioPreview())
            m_WaveOut.Write(info.lpRawBuffer, CFrameHolder::AudioBlockBytes(
                                                  info, m_Holder.m_CameraData.AudioSampleFormat));
        return;
    }

    // A video block that arrives while the display is busy is dropped from the live view only.
    if (!TryLock(m_mtxDisplay)) {
        return;
    }
    if (!m_Holder.m_pRaw)
        m_Holder.AllocateRaw(info.dwRawSize);
    // A block the raw copy cannot hold (a geometry the poll has not seen yet) is not shown.
    const bool fits = m_Holder.m_pRaw && info.lpRawBuffer && info.dwRawSize <= m_Holder.m_nRawSize;
    if (fits) {
        m_Holder.m_FrameInfo = info;
        memcpy(m_Holder.m_pRaw, info.lpRawBuffer, info.dwRawSize);
        // Counted before the work item exists, so WaitIdle cannot see zero while a decode is about
        // to be queued. A failed queue call takes the count back below.
        m_PendingDecodes.Add();
    }
    ReleaseMutex(m_mtxDisplay);
    if (fits && !QueueUserWorkItem(DecodeWorkItem, this, WT_EXECUTELONGFUNCTION))
        m_PendingDecodes.Done();
}

DWORD WINAPI CMainFrame::DecodeWorkItem(LPVOID pContext) {
    auto* pFrame = static_cast<CMainFrame*>(pContext);
    pFrame->DecodeFrame();
    // Must stay the last use of pFrame, since the count reaching zero lets a waiting shutdown free
    // what the decode uses.
    pFrame->m_PendingDecodes.Done();
    return 0;
}

// Decodes whatever the raw copy holds when the mutex is gained, which may be a newer block than
// the one that queued this item.
void CMainFrame::DecodeFrame() {
    WaitForSingleObject(m_mtxDisplay, INFINITE);
    CFrameHolder& h = m_Holder;
    const ORVSDI_LUT* pLut = h.m_bLutEnabled ? &h.m_Lut : nullptr;
    if (h.m_pRaw) // the size query: the stride of the picture
        ORVSDI_Decode(&h.m_CameraData, h.m_pRaw, nullptr, &h.m_nDecodedStride,
                      PIXEL_FORMAT_RGB_24BIT, &h.m_Csc, pLut);
    // The decoder is given no input length, so the bytes it will read are checked first: 1920 x
    // 1080 in 16 bits needs 3840 * 1080 = 4147200 bytes.
    if (h.m_pRaw && CFrameHolder::DecodeInputBytes(h.m_CameraData) <= h.m_nRawSize &&
        h.m_nDecodedStride > 0) {
        // Allocated only when absent and then reused, so the picture has to be freed whenever the
        // geometry changes.
        if (!h.m_pDecoded)
            h.m_pDecoded = static_cast<BYTE*>(VirtualAlloc(
                nullptr, SIZE_T(h.m_CameraData.CameraStatus.Height) * h.m_nDecodedStride,
                MEM_COMMIT, PAGE_READWRITE));
        if (h.m_pDecoded &&
            ORVSDI_Decode(&h.m_CameraData, h.m_pRaw, h.m_pDecoded, &h.m_nDecodedStride,
                          PIXEL_FORMAT_RGB_24BIT, &h.m_Csc, pLut) == ORVSDI_STATUS_OK)
            PostMessage(WM_FRAME_READY, h.m_FrameInfo.dwStatus, h.m_FrameInfo.dwTimeStamp);
    }
    ReleaseMutex(m_mtxDisplay);
}

LRESULT CMainFrame::OnFrameReadyMessage(WPARAM wParam, LPARAM lParam) {
    if (wParam == DMA_STATUS_OK) {
        WaitForSingleObject(m_mtxDisplay, INFINITE);
        if (m_Holder.m_CameraData.CameraStatus.Flags & CAMERA_FLAG_LOCKED) {
            // A snapshot ends the grab at its first locked frame, and the flag is cleared first so
            // that it happens once.
            if (m_bSnapOnce) {
                m_bSnapOnce = false;
                m_CameraParamsDlg.SetGrabbing(FALSE);
                ToggleGrab();
            }
            m_StatisticsDlg.SetVideoTimestamp(UINT(lParam));
            m_bFrameSeen = true;
            CImageReadyHint hint(&m_Holder);
            // The view is updated with the mutex still held, so no decode can overwrite the
            // picture while it is being used.
            m_wndView.OnUpdate(nullptr, 0, &hint);
        }
        ReleaseMutex(m_mtxDisplay);
    } else if (wParam == DMA_STATUS_DICONNECTED) {
        m_CameraParamsDlg.SetGrabbing(FALSE);
        ToggleGrab();
    }
    return 0;
}
