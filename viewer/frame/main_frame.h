// CMainFrame: the viewer's one main window. It owns the live view, the bars, the floating
// panels, the board's grabber handle, the frame holder and the audio preview, and makes every
// SDK call the panels ask for.
#pragma once

#include "live/frame_holder.h"
#include "live/grab_context.h"
#include "live/pending_work.h"
#include "view/child_view.h"

#include "capture/timer_queue.h"
#include "stamps/overlay_manager.h"

#include "audio/wave_out.h"
#include "panels/panels.h"

#include <afxext.h>

#include <ORVSDI.h>

#include <set>

// User messages of the main window.
#define WM_FRAME_READY (WM_USER + 1)
#define WM_SAVING_DONE (WM_USER + 2)
#define WM_OUT_OF_MEMORY (WM_USER + 3)
#define WM_SAVING_PROGRESS (WM_USER + 4)
#define WM_SAVING_RANGE (WM_USER + 5)

// Window timers of the main window.
enum : UINT_PTR { IDT_CAMERA_STATUS = 1, IDT_DMA_PANE = 2, IDT_GRAB_STAT = 3 };

// The input the viewer has no board for.
enum : UINT { NO_CHANNEL = 255 };

class CMainFrame : public CFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // Live frame path.
    static void GrabCallback(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo);
    void OnFrameReady(const ORVSDI_FrameInfo& info, DWORD nKind);
    static DWORD WINAPI DecodeWorkItem(LPVOID pContext);
    void DecodeFrame();
    void RestartGrab();
    void ToggleGrab();

    // Panels.
    void UpdatePanels();
    void PollCameraStatus();
    void FitFrameToImage();
    // The status panes of the pixel read-out; value -1 empties them.
    void ShowPixelInfo(CPoint point, LONGLONG value);
    void AddFloatingWindow(HWND hWnd) { m_FloatingWindows.insert(hWnd); }

    // Capture (built with the capture queue): offered every frame, toggled with the grab.
    void QueueCaptureFrame(const ORVSDI_FrameInfo& info, DWORD nKind);
    void ToggleCapture();
    // The timed-capture timers, on a timer-queue thread.
    void OnCaptureTimer(ULONGLONG id);

    CFrameHolder m_Holder;
    HANDLE m_mtxDisplay;
    CStatisticsDlg m_StatisticsDlg;
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    CChildView m_wndView;
    CCaptureSettingsDlg m_CaptureSettingsDlg;
    CCameraParamsDlg m_CameraParamsDlg;
    CColorSpaceDlg m_ColorSpaceDlg;
    CRGBControlDlg m_RGBControlDlg;
    CRGBLutDlg m_RGBLutDlg;
    CCardTesterDlg m_CardTesterDlg;
    std::set<HWND> m_FloatingWindows;
    ORVSDI_HGRABBER m_hGrabber = nullptr;
    UINT m_nChannel = NO_CHANNEL;
    // The register tester's access is held by this window.
    bool m_bTesterAccess = false;
    bool m_bFrameSeen = false;
    bool m_bSnapOnce = false;
    CWaveOut m_WaveOut;
    CString m_strLutFolder; // where the table file dialogs start: the folder last chosen

    // The status the board last reported, kept apart from the holder, whose geometry
    // FitFrameToImage may replace with its fallback.
    ORVSDI_CameraStatus m_BoardStatus{};
    // Decode work items queued and not finished.
    CPendingWork m_PendingDecodes;

    CTimerQueue m_TimerQueue;
    COverlayManager m_OverlayManager;

protected:
    BYTE VideoPort() const { return BYTE(2 * m_nChannel); }
    BYTE AudioPort() const { return BYTE(2 * m_nChannel + 1); }
    void OpenBoard();
    BOOL CreateBars();
    BOOL CreatePanels();
    void RestorePlacement();
    void SavePlacement();
    BYTE StartPorts();
    void StopPorts();
    void ResetImage();
    void SetPaneText(UINT nPaneID, LPCTSTR lpszText);
    CFloatingDlg* PanelOfCommand(UINT nID);
    WORD DeviceVolume();
    // The holder's converter values into the converter panel, or its offsets and gains into
    // the RGB panel.
    void PushConverterValues();
    void PushRgbValues();
    void ShowGrabStat();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg LRESULT OnFrameReadyMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSavingDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOutOfMemory(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSavingProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSavingRange(WPARAM wParam, LPARAM lParam);

    afx_msg void OnPlayFiles();
    afx_msg void OnTogglePanel(UINT nID);
    afx_msg void OnUpdateTogglePanel(CCmdUI* pCmdUI);
    afx_msg void OnResetPositions();
    afx_msg void OnAppAbout();
    afx_msg void OnDebug();
    afx_msg void OnUpdateDebug(CCmdUI* pCmdUI);
    afx_msg void OnGrabSequence();
    afx_msg void OnSnapImage();
    afx_msg void OnUpdateGrabSequence(CCmdUI* pCmdUI);
    afx_msg void OnCaptureToggle();
    afx_msg void OnUpdateCaptureToggle(CCmdUI* pCmdUI);
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI);
    afx_msg void OnChannel(UINT nID);
    afx_msg void OnUpdateChannel(CCmdUI* pCmdUI);

    // Panel notifications.
    void OnCameraApply();
    void OnCameraAudio();
    void OnCscApply();
    void OnCscRefresh();
    void OnCscDefaults();
    void OnRgbApply();
    void OnRgbAnalyze();
    void OnRgbRefresh();
    void OnLutTransfer();
    void OnLutLoad();
    void OnLutSave();
    void OnLutVisibility();
    void OnLutEnable();
    void OnTesterVisibility();

    GrabContext m_VideoContext{this, GRAB_KIND_VIDEO};
    GrabContext m_AudioContext{this, GRAB_KIND_AUDIO};

    DECLARE_MESSAGE_MAP()
};
