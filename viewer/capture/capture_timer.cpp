// The timed-capture timers turned into changes of the capture state.
#include "capture/capture_timer.h"

#include "capture/capture_lock.h"
#include "frame/main_frame.h"

void CaptureTimerCallback(ULONGLONG id, void* data) {
    static_cast<CMainFrame*>(data)->OnCaptureTimer(id);
}

void CMainFrame::OnCaptureTimer(ULONGLONG id) {
    switch (id) {
    case TIMER_TOTAL_LIMIT:
        // The capture stops on the user-interface thread.
        m_CaptureSettingsDlg.SetCapturing(FALSE);
        PostMessageW(WM_COMMAND, MAKEWPARAM(IDD_CAPTURE_SETTINGS, PN_CAPTURE_TOGGLE),
                     LPARAM(m_CaptureSettingsDlg.GetSafeHwnd()));
        break;
    case TIMER_EVENT_END: {
        CCaptureLock lock(m_mtxCapture.get());
        // An end the next event replaced while it waited for the lock ends nothing: that
        // event has its own.
        if (m_TimerQueue.IsRunningTimerCurrent(TIMER_EVENT_END))
            m_bCaptureArmed = false; // the capture feed drops frames until the next event
        break;
    }
    case TIMER_CAPTURE_EVERY: {
        CCaptureLock lock(m_mtxCapture.get());
        m_bCaptureArmed = true;
        m_nEventFrames = 0;
        // Replaces an event end still pending.
        if (const DWORD duration = DurationMs(m_CaptureSettingsDlg.m_pCurrentOptions->LimitTime))
            m_TimerQueue.AddTimer(TIMER_EVENT_END, CaptureTimerCallback, this, duration, 0);
        break;
    }
    default:
        break;
    }
}
