// The main window's construction, creation and destruction, and its message map.
#include "frame/main_frame.h"

#include "stamps/letter.h"
#include "resource.h"

// The class name recorded here also names the profile value under which the window's placement is
// stored.
IMPLEMENT_DYNAMIC(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_FRAME_READY, OnFrameReadyMessage)
ON_MESSAGE(WM_SAVING_DONE, OnSavingDone)
ON_MESSAGE(WM_OUT_OF_MEMORY, OnOutOfMemory)
ON_MESSAGE(WM_SAVING_PROGRESS, OnSavingProgress)
ON_MESSAGE(WM_SAVING_RANGE, OnSavingRange)

ON_COMMAND(ID_FILE_PLAY, OnPlayFiles)
ON_COMMAND_RANGE(ID_VIEW_CAPTURE_SETTINGS, ID_VIEW_STATISTICS, OnTogglePanel)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_CAPTURE_SETTINGS, ID_VIEW_STATISTICS, OnUpdateTogglePanel)
ON_COMMAND_RANGE(ID_VIEW_CSC, ID_VIEW_CSC, OnTogglePanel)
ON_UPDATE_COMMAND_UI(ID_VIEW_CSC, OnUpdateTogglePanel)
ON_COMMAND_RANGE(ID_VIEW_RGB_LUT, ID_VIEW_RGB_LUT, OnTogglePanel)
ON_UPDATE_COMMAND_UI(ID_VIEW_RGB_LUT, OnUpdateTogglePanel)
ON_COMMAND(ID_VIEW_RESET_POSITIONS, OnResetPositions)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_HELP_DEBUG, OnDebug)
ON_UPDATE_COMMAND_UI(ID_HELP_DEBUG, OnUpdateDebug)
ON_COMMAND(ID_GRAB_SEQUENCE, OnGrabSequence)
ON_UPDATE_COMMAND_UI(ID_GRAB_SEQUENCE, OnUpdateGrabSequence)
ON_COMMAND(ID_SNAP_IMAGE, OnSnapImage)
ON_COMMAND(ID_CAPTURE_TOGGLE, OnCaptureToggle)
ON_UPDATE_COMMAND_UI(ID_CAPTURE_TOGGLE, OnUpdateCaptureToggle)
ON_COMMAND_RANGE(ID_CHANNEL_1, ID_CHANNEL_2, OnChannel)
ON_UPDATE_COMMAND_UI_RANGE(ID_CHANNEL_1, ID_CHANNEL_2, OnUpdateChannel)

// Panel notifications: the panel's dialog id with its action code.
ON_CONTROL(PN_CAPTURE_TOGGLE, IDD_CAPTURE_SETTINGS, ToggleCapture)
ON_CONTROL(PN_CAMERA_APPLY, IDD_CAMERA_PARAMS, OnCameraApply)
ON_CONTROL(PN_CAMERA_AUDIO, IDD_CAMERA_PARAMS, OnCameraAudio)
ON_CONTROL(PN_CAMERA_GRAB, IDD_CAMERA_PARAMS, ToggleGrab)
ON_CONTROL(PN_CSC_APPLY, IDD_COLOR_SPACE, OnCscApply)
ON_CONTROL(PN_CSC_REFRESH, IDD_COLOR_SPACE, OnCscRefresh)
ON_CONTROL(PN_CSC_DEFAULTS, IDD_COLOR_SPACE, OnCscDefaults)
ON_CONTROL(PN_RGB_APPLY, IDD_RGB_CONTROL, OnRgbApply)
ON_CONTROL(PN_RGB_ANALYZE, IDD_RGB_CONTROL, OnRgbAnalyze)
ON_CONTROL(PN_RGB_REFRESH, IDD_RGB_CONTROL, OnRgbRefresh)
ON_CONTROL(PN_LUT_TRANSFER, IDD_RGB_LUT, OnLutTransfer)
ON_CONTROL(PN_LUT_LOAD, IDD_RGB_LUT, OnLutLoad)
ON_CONTROL(PN_LUT_SAVE, IDD_RGB_LUT, OnLutSave)
ON_CONTROL(PN_LUT_VISIBILITY, IDD_RGB_LUT, OnLutVisibility)
ON_CONTROL(PN_LUT_ENABLE, IDD_RGB_LUT, OnLutEnable)
ON_CONTROL(PN_TESTER_VISIBILITY, IDD_CARD_TESTER, OnTesterVisibility)
END_MESSAGE_MAP()

namespace {

// The panes appear from left to right in this order. SetPaneText looks them up by id, so
// reordering them needs no change there.
const UINT kIndicators[] = {
    ID_INDICATOR_CAMERA_RATE, ID_INDICATOR_GRAB_RATE, ID_INDICATOR_GRAB_COUNT,
    ID_INDICATOR_POSITION,    ID_INDICATOR_PIXEL,     ID_INDICATOR_DMA,
    ID_INDICATOR_CAMERA,
};

} // namespace

// The events are manual-reset and start unsignalled: once set, each stays set until it is reset
// explicitly. Both mutexes start without an owner.
CMainFrame::CMainFrame()
    : m_mtxDisplay(CreateMutexW(nullptr, FALSE, nullptr)),
      m_mtxCapture(CreateMutexW(nullptr, FALSE, nullptr)),
      m_evQuit(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_evStartSaving(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_evFrameAvailable(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_evStopCapture(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    m_CaptureSettingsDlg.SetMovieWriter(&m_AVIWriter.m_nId);
    RenderLetters();
}

// The order matters: the timers and the saving thread end first, then the board is closed, and
// only then are the remaining decodes waited for, since an open board could still queue more. The
// display mutex is closed last because decode work items lock it.
CMainFrame::~CMainFrame() {
    // A capture timer's callback may still run against the capture state.
    m_TimerQueue.Close();
    EndSaveThread(); // a window that was never destroyed
    if (m_hGrabber) {
        ORVSDI_Done(m_hGrabber);
        m_hGrabber = nullptr;
    }
    // A grab thread the SDK gave up on may have queued decodes after OnDestroy's wait.
    m_PendingDecodes.WaitIdle();
    if (m_mtxDisplay)
        CloseHandle(m_mtxDisplay);
}

// The base class runs first because it fills in styles and a window class of its own, which the
// lines after it override. The class registered with 0 has no background brush, so Windows does
// not erase the frame's background.
BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style &= ~FWS_PREFIXTITLE;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.lpszClass = AfxRegisterWndClass(0);
    return TRUE;
}

// A result of -1 makes the window's creation fail. The steps build on each other: the board is
// opened before its settings are read, and the panels exist before UpdatePanels fills them.
int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The empty rectangle is enough: a child with the id AFX_IDW_PANE_FIRST is stretched by the
    // frame's layout over the space the bars leave.
    if (!m_wndView.Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this,
                          AFX_IDW_PANE_FIRST, nullptr))
        return -1;
    m_wndView.SetScrollSizes(MM_TEXT, CSize(1600, 1200));

    // A missing board does not stop creation; m_hGrabber then stays null and the window still
    // opens.
    OpenBoard();
    if (!CreateBars() || !CreatePanels())
        return -1;

    // Has to come before DeviceVolume, which returns its fixed 11 while there is no device handle.
    m_WaveOut.Open(2, 48000, 24);
    m_CameraParamsDlg.SetAudioPreview(TRUE);
    m_CameraParamsDlg.SetVolume(DeviceVolume());

    // The converter values are read from the board into the holder, while the lookup table goes
    // the other way, from the holder to the board. Both are done before UpdatePanels shows the
    // holder's values.
    ORVSDI_GetColorSpaceConverterParams(m_hGrabber, VideoPort(), &m_Holder.m_Csc);
    ORVSDI_SetLUT(m_hGrabber, VideoPort(), &m_Holder.m_Lut);
    ORVSDI_EnableLUT(m_hGrabber, VideoPort(), m_Holder.m_bLutEnabled);
    // With no flags set the holder counts as having no camera: FitFrameToImage would use its
    // fallback size and ShowGrabStat skips the audio port.
    m_Holder.m_CameraData.CameraStatus.Flags = 0;

    UpdatePanels();
    RestartGrab();

    SetTimer(IDT_CAMERA_STATUS, 1000);
    SetTimer(IDT_DMA_PANE, 1000);
    SetTimer(IDT_GRAB_STAT, 1000);
    StartSaveThread();
    RestorePlacement();
    return 0;
}

// Takes the first board that grants DMA access to port 0 and closes each opened one that refuses.
// When none is left, m_hGrabber stays null and the user is told.
void CMainFrame::OpenBoard() {
    ORVSDI_HDEVENUM hEnum = ORVSDI_EnumInit();
    ORVSDI_EnumData data{};
    data.cbSize = 24;
    while (ORVSDI_EnumNext(hEnum, &data) == ORVSDI_STATUS_OK) {
        ORVSDI_HGRABBER hGrabber = ORVSDI_InitByHandle(data.pDeviceInterfaceDetailData);
        if (!hGrabber)
            continue;
        m_nChannel = 0;
        // Only port 0 decides. The result for port 1, the audio port of channel 0, is not checked,
        // so a board without that access is still used.
        if (ORVSDI_GetDMAAccess(hGrabber, 0) == ORVSDI_STATUS_OK) {
            ORVSDI_GetDMAAccess(hGrabber, 1);
            m_hGrabber = hGrabber;
            break;
        }
        ORVSDI_Done(hGrabber);
    }
    ORVSDI_EnumClose(hEnum);
    if (!m_hGrabber)
        AfxMessageBox(u"Velmora frame grabber is unaccessible");
}

BOOL CMainFrame::CreateBars() {
    const DWORD toolStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS |
                            CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, toolStyle) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return FALSE;
    m_wndToolBar.SetWindowText(u"Standard toolabr");
    if (!m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
        return FALSE;
    // Both the toolbar and the frame must allow docking before DockControlBar is called.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    m_FloatingWindows.insert(m_wndToolBar.m_hWnd);
    m_FloatingWindows.insert(m_wndStatusBar.m_hWnd);
    return TRUE;
}

BOOL CMainFrame::CreatePanels() {
    CFloatingDlg* const panels[] = {&m_CaptureSettingsDlg, &m_CameraParamsDlg, &m_ColorSpaceDlg,
                                    &m_RGBControlDlg,      &m_RGBLutDlg,       &m_StatisticsDlg,
                                    &m_CardTesterDlg};
    // Stops at the first panel that cannot be created, which makes OnCreate fail. Window handles
    // are recorded only after Create, as they do not exist before it.
    for (CFloatingDlg* panel : panels) {
        if (!panel->Create(this))
            return FALSE;
        m_FloatingWindows.insert(panel->m_hWnd);
    }
    return TRUE;
}

// The ports stop first so that the waits below are not chasing new frames. The settings and the
// placement are saved before the base class call, while the window and its panels still exist.
void CMainFrame::OnDestroy() {
    KillTimer(IDT_CAMERA_STATUS);
    KillTimer(IDT_DMA_PANE);
    KillTimer(IDT_GRAB_STAT);
    StopPorts();
    // A running decode ends before the capture and the window go; so do queued ones.
    WaitForSingleObject(m_mtxDisplay, INFINITE);
    ReleaseMutex(m_mtxDisplay);
    m_PendingDecodes.WaitIdle();
    FlushCaptureQueue();
    EndSaveThread();
    m_CaptureSettingsDlg.SaveSettings();
    SavePlacement();
    CFrameWnd::OnDestroy();
}

// Passes the keyboard focus on to the view; the test covers a focus message that comes before the
// view is created.
void CMainFrame::OnSetFocus(CWnd*) {
    if (m_wndView.m_hWnd)
        m_wndView.SetFocus();
}

void CMainFrame::SetPaneText(UINT nPaneID, LPCTSTR lpszText) {
    const int index = m_wndStatusBar.CommandToIndex(nPaneID);
    // CommandToIndex gives -1 for an id without a pane, and the text is then dropped.
    if (index >= 0)
        m_wndStatusBar.SetPaneText(index, lpszText);
}
