// The timed-capture timers turned into changes of the capture state.
#include "capture/capture_timer.h"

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
    default:
        break;
    }
}
