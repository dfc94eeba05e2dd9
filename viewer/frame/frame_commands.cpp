// The main window's menu and toolbar commands with their update states.
#include "frame/about_dlg.h"
#include "frame/main_frame.h"
#include "resource.h"

// The one mapping behind both the toggle and its check mark, so a new panel needs its case here.
// Unknown ids give null, which both callers test for.
CFloatingDlg* CMainFrame::PanelOfCommand(UINT nID) {
    switch (nID) {
    case ID_VIEW_CAMERA_PARAMS:
        return &m_CameraParamsDlg;
    case ID_VIEW_CSC:
        return &m_ColorSpaceDlg;
    case ID_VIEW_RGB_CONTROL:
        return &m_RGBControlDlg;
    case ID_VIEW_RGB_LUT:
        return &m_RGBLutDlg;
    case ID_VIEW_CAPTURE_SETTINGS:
        return &m_CaptureSettingsDlg;
    case ID_VIEW_STATISTICS:
        return &m_StatisticsDlg;
    default:
        return nullptr;
    }
}

void CMainFrame::OnTogglePanel(UINT nID) {
    CFloatingDlg* pPanel = PanelOfCommand(nID);
    if (!pPanel || !pPanel->m_hWnd)
        return;
    // Hiding goes through WM_CLOSE, so the panel's own close handling runs, whereas showing is a
    // direct call.
    if (pPanel->IsWindowVisible())
        pPanel->SendMessage(WM_CLOSE);
    else
        pPanel->ShowWindow(SW_SHOW);
}

void CMainFrame::OnUpdateTogglePanel(CCmdUI* pCmdUI) {
    CFloatingDlg* pPanel = PanelOfCommand(pCmdUI->m_nID);
    pCmdUI->SetCheck(pPanel && pPanel->m_hWnd && pPanel->IsWindowVisible());
}

// The list may also hold the bars and the view, which must stay in place, and handles of windows
// already destroyed. What is left moves to 0, 0 with size, stacking order and activation
// unchanged.
void CMainFrame::OnResetPositions() {
    std::vector<HWND> windows;
    for (HWND hWnd : m_FloatingWindows)
        if (IsWindow(hWnd) && hWnd != m_wndStatusBar.m_hWnd && hWnd != m_wndToolBar.m_hWnd &&
            hWnd != m_wndView.m_hWnd)
            windows.push_back(hWnd);
    HDWP hDwp = BeginDeferWindowPos(int(windows.size()));
    // Each call may return a different handle, which the next one must use. Null means that the
    // batch has failed: the remaining windows are skipped and EndDeferWindowPos is not called.
    for (HWND hWnd : windows)
        if (hDwp)
            hDwp = DeferWindowPos(hDwp, hWnd, nullptr, 0, 0, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (hDwp)
        EndDeferWindowPos(hDwp);
}

void CMainFrame::OnAppAbout() {
    CAboutDlg about(m_hGrabber);
    about.DoModal();
}

void CMainFrame::OnUpdateDisabled(CCmdUI* pCmdUI) {
    pCmdUI->Enable(FALSE);
}

// The snap flag and the panel's state are set first, so that ToggleGrab finds both in place.
void CMainFrame::OnGrabSequence() {
    m_bSnapOnce = false;
    m_CameraParamsDlg.SetGrabbing(!m_CameraParamsDlg.IsGrabbing());
    ToggleGrab();
}

// Differs from OnGrabSequence only in the flag. As the state is flipped, the command switches it
// off when a grab is already running.
void CMainFrame::OnSnapImage() {
    m_bSnapOnce = true;
    m_CameraParamsDlg.SetGrabbing(!m_CameraParamsDlg.IsGrabbing());
    ToggleGrab();
}

void CMainFrame::OnUpdateGrabSequence(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_CameraParamsDlg.IsGrabbing());
}

// FlushCaptureQueue uses the same pair of calls with a fixed FALSE, so the panel's state must be
// set before ToggleCapture.
void CMainFrame::OnCaptureToggle() {
    m_CaptureSettingsDlg.SetCapturing(!m_CaptureSettingsDlg.IsCapturing());
    ToggleCapture();
}

void CMainFrame::OnUpdateCaptureToggle(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_CaptureSettingsDlg.IsCapturing());
}

void CMainFrame::OnUpdateChannel(CCmdUI* pCmdUI) {
    // Relies on consecutive command ids: ID_CHANNEL_1 + 2 gives 2, which is compared with the
    // zero-based m_nChannel and shown as "Channel 3".
    const UINT n = pCmdUI->m_nID - ID_CHANNEL_1;
    pCmdUI->SetCheck(n == m_nChannel);
    CString text;
    text.Format(u"Channel %d", int(n + 1));
    pCmdUI->SetText(text);
}
