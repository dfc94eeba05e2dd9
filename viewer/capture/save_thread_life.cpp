// Starting the saving thread with the main window, and at its end: stopping the capture,
// flushing the queue with the flushing dialog, and waiting for the thread.
#include "capture/capture_lock.h"
#include "capture/flushing_dlg.h"
#include "frame/main_frame.h"

namespace {

// Waits for the handle while running the messages other threads send to this one (the saving
// thread's message boxes and capture stops are among them).
void WaitServingSentMessages(HANDLE handle) {
    for (;;) {
        const DWORD which = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
        if (which != WAIT_OBJECT_0 + 1)
            return;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
}

} // namespace

void CMainFrame::StartSaveThread() {
    m_pSaveThread =
        AfxBeginThread(SaveThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_pSaveThread)
        return;
    m_pSaveThread->m_bAutoDelete = FALSE; // its handle is waited for at the end
    m_pSaveThread->ResumeThread();
}

void CMainFrame::FlushCaptureQueue() {
    m_CaptureSettingsDlg.SetCapturing(FALSE);
    ToggleCapture();
    size_t queued = 0;
    {
        CCaptureLock lock(m_mtxCapture.get());
        queued = m_CaptureQueue.size();
    }
    if (queued && m_pSaveThread) {
        // The saving thread's progress and done messages find the dialog as the main window.
        CFlushingDlg dlg(queued, this);
        CWinApp* app = AfxGetApp();
        CWnd* main = app->m_pMainWnd;
        app->m_pMainWnd = &dlg;
        dlg.DoModal();
        app->m_pMainWnd = main;
    }
    ClearCaptureTimers();
}

void CMainFrame::EndSaveThread() {
    if (!m_pSaveThread)
        return;
    SetEvent(m_evQuit.get());
    // Everything the thread uses stays until it has ended, however long that takes.
    WaitServingSentMessages(m_pSaveThread->m_hThread);
    delete m_pSaveThread;
    m_pSaveThread = nullptr;
}
