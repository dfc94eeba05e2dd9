// The capture feed on the grab threads, and starting and stopping a capture.
#include "capture/capture_lock.h"
#include "capture/capture_timer.h"
#include "frame/main_frame.h"

void CMainFrame::QueueCaptureFrame(const ORVSDI_FrameInfo& info, DWORD nKind) {
    if (!m_CaptureSettingsDlg.IsCapturing() || !m_bCaptureArmed)
        return;
    const ORVSDI_LUT* pLut = m_Holder.m_bLutEnabled ? &m_Holder.m_Lut : nullptr;
    // The bytes are copied before the lock is taken, so the queue is locked only for the
    // hand-over.
    auto record =
        std::make_unique<CCaptureFrame>(info, m_Holder.m_CameraData, nKind, m_Holder.m_Csc, pLut);
    if (!record->m_FrameInfo.lpRawBuffer) {
        OnCaptureMemoryFailure();
        return;
    }
    bool stop = false;
    {
        CCaptureLock lock(m_mtxCapture.get());
        m_CaptureQueue.push_back(std::move(record));
        SetEvent(m_evFrameAvailable.get());
        if (nKind == CAPTURE_KIND_VIDEO) {
            ++m_nCapturedFrames;
            ++m_nEventFrames;
            const CaptureModeOptions& options = *m_CaptureSettingsDlg.m_pCurrentOptions;
            // Only video frames count. With a LimitDisk of 5 the fifth frame is still queued and
            // then disarms the feed; 0 means no limit.
            if (options.Event == CAPTURE_EVENT_EVERY && options.LimitDisk &&
                m_nEventFrames >= options.LimitDisk)
                m_bCaptureArmed = false; // the next capture-every event arms it again
            stop = m_CaptureSettingsDlg.m_nSaveType == CAPTURE_SINGLE_FRAME ||
                   (options.TotalLimitDisk && m_nCapturedFrames >= options.TotalLimitDisk);
        }
    }
    // Sent after the lock is released: SendMessage waits for the window's thread, and
    // ToggleCapture takes the same lock, so sending from inside could deadlock.
    if (stop)
        EndCaptureFromThread(LPARAM(m_CaptureSettingsDlg.m_hWnd));
}

void CMainFrame::OnCaptureMemoryFailure() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatusEx(&status);
    DWORD frames = 0;
    {
        // Read before the stop, which clears the count.
        CCaptureLock lock(m_mtxCapture.get());
        frames = m_nCapturedFrames;
    }
    EndCaptureFromThread(LPARAM(m_CaptureSettingsDlg.m_hWnd));
    // Posted rather than sent, so the grab thread does not wait for the report; the second value
    // is the address space in use.
    PostMessage(WM_OUT_OF_MEMORY, frames, LPARAM(status.ullTotalVirtual - status.ullAvailVirtual));
}

// Clears the flag first, because ToggleCapture reads it to choose between starting and stopping.
void CMainFrame::EndCaptureFromThread(LPARAM lParam) {
    m_CaptureSettingsDlg.SetCapturing(FALSE);
    SendMessage(WM_COMMAND, MAKEWPARAM(IDD_CAPTURE_SETTINGS, PN_CAPTURE_TOGGLE), lParam);
}

void CMainFrame::ToggleCapture() {
    CCaptureLock lock(m_mtxCapture.get());
    // A capture cannot start without a running grab; the request becomes a stop.
    if (!m_CameraParamsDlg.IsGrabbing())
        m_CaptureSettingsDlg.SetCapturing(FALSE);
    if (m_CaptureSettingsDlg.IsCapturing())
        StartCapture();
    else
        StopCapture();
}

void CMainFrame::StartCapture() {
    m_bCaptureArmed = true;
    ArmCaptureTimers();
    m_nCapturedFrames = 0;
    // With BufferFrames set, saving is not signalled here: records pile up until StopCapture sets
    // the event.
    if (!m_CaptureSettingsDlg.m_pCurrentOptions->BufferFrames)
        SetEvent(m_evStartSaving.get());
}

void CMainFrame::StopCapture() {
    m_nCapturedFrames = 0;
    m_bCaptureArmed = false;
    ClearCaptureTimers();
    if (const size_t queued = m_CaptureQueue.size()) {
        SendMessage(WM_SAVING_RANGE, queued);
        m_CaptureSettingsDlg.SetSavingMode(FALSE);
    }
    SetEvent(m_evStartSaving.get());
    Sleep(1); // the saving thread sees the start of writing before the stop
    SetEvent(m_evStopCapture.get());
}

void CMainFrame::ArmCaptureTimers() {
    const CaptureModeOptions& options = *m_CaptureSettingsDlg.m_pCurrentOptions;
    const DWORD period = DurationMs(options.captEvery);
    if (options.Event == CAPTURE_EVENT_EVERY && period) {
        // StartCapture has already armed the feed, so the first event begins at once and this
        // timer starts the second. With a period of 10000 ms and a limit of 2000 ms, frames are
        // taken from 0 to 2 s, then from 10 to 12 s.
        m_TimerQueue.AddTimer(TIMER_CAPTURE_EVERY, CaptureTimerCallback, this, period, period);
        if (const DWORD duration = DurationMs(options.LimitTime))
            m_TimerQueue.AddTimer(TIMER_EVENT_END, CaptureTimerCallback, this, duration, 0);
        m_nEventFrames = 0;
    }
    if (const DWORD total = DurationMs(options.TotalLimitTime))
        m_TimerQueue.AddTimer(TIMER_TOTAL_LIMIT, CaptureTimerCallback, this, total, 0);
}

void CMainFrame::ClearCaptureTimers() {
    m_TimerQueue.RemoveAll();
}

// With one record the erased range is empty; with none, begin() + 1 would lie past the end, hence
// the check.
void CMainFrame::DiscardQueuedRecords() {
    CCaptureLock lock(m_mtxCapture.get());
    // The first record is the one being written; its writer frees it.
    if (!m_CaptureQueue.empty())
        m_CaptureQueue.erase(m_CaptureQueue.begin() + 1, m_CaptureQueue.end());
}
