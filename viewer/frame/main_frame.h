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
#include "capture/avi_writer.h"
#include "capture/capture_frame.h"
#include "panels/panels.h"
#include "panels/player/player.h"

#include "velm/win32/unique_handle.h"

#include <afxext.h>

#include <ORVSDI.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

struct CSaveThreadState;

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

class CMainFrame : public CFrameWnd, public CTesterHost {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    ORVSDI_HGRABBER TesterGrabber() const override { return m_hGrabber; }
    UINT TesterChannel() const override { return m_nChannel; }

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

    // Capture: the feed on the grab threads, start and stop, the saving thread.
    void QueueCaptureFrame(const ORVSDI_FrameInfo& info, DWORD nKind);
    void ToggleCapture();
    // The timed-capture timers, on a timer-queue thread.
    void OnCaptureTimer(ULONGLONG id);
    static UINT SaveThreadProc(LPVOID pParam);
    LRESULT ShowMemoryError(WPARAM nFrames, LPARAM nBytes);
    // AVI recording on the saving thread.
    HRESULT SetupMovieWriter(const ORVSDI_CameraData& camera, const CaptureModeOptions& avi);
    void StopMovieRecording(CSaveThreadState& state);
    // True when a box was shown (for a negative result).
    BOOL ShowMovieError(HWND hOwner, HRESULT hr);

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
    std::unique_ptr<CPlayer> m_pPlayer; // kept after closing, until the next "Play Files"
    HWND m_hPlayerWnd = nullptr;        // its window in m_FloatingWindows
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

    // Capture queue and saving thread.
    CAVIWriter m_AVIWriter;
    std::deque<std::unique_ptr<CCaptureFrame>> m_CaptureQueue;
    velm::win32::UniqueHandle m_mtxCapture;
    // Read without the lock by the capture feed's first test.
    std::atomic<bool> m_bCaptureArmed{false};
    velm::win32::UniqueHandle m_evQuit;
    velm::win32::UniqueHandle m_evStartSaving;
    velm::win32::UniqueHandle m_evFrameAvailable;
    velm::win32::UniqueHandle m_evStopCapture;
    DWORD m_nCapturedFrames = 0;
    DWORD m_nEventFrames = 0;
    CWinThread* m_pSaveThread = nullptr;
    // Runs on the saving thread before it writes what is queued: tests hold the thread here.
    std::function<void()> m_SavingGate;
    // Recording state, used by the saving thread only.
    bool m_bMovieStarted = false;
    DWORD m_nLastFrameNumber = 0;
    DWORD m_nLastTimeStamp = 0;
    ULONGLONG m_nFrameNumberWraps = 0;
    ULONGLONG m_nTimeStampWraps = 0;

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

    // Capture.
    void OnCaptureMemoryFailure();
    // Sets the capture panel to stopped and has the window stop the capture; waits for it.
    void EndCaptureFromThread(LPARAM lParam);
    void StartCapture();
    void StopCapture();
    void ArmCaptureTimers();
    void ClearCaptureTimers();
    // Frees every queued record but the one being written.
    void DiscardQueuedRecords();
    void StartSaveThread();
    void EndSaveThread();
    void FlushCaptureQueue();
    bool WaitForSavingStart();
    void RunSavingLoop();
    void WriteQueuedRecords(CSaveThreadState& state);
    void WriteRecord(CSaveThreadState& state, const CCaptureFrame& record,
                     const CaptureModeOptions& options);
    bool WriteImageFile(CSaveThreadState& state, const std::u16string& name,
                        const CCaptureFrame& record, const CaptureModeOptions& options,
                        DWORD imageType);
    CWnd* SavingProgressBar();
    bool StartMovieRecording(CSaveThreadState& state, const CCaptureFrame& record,
                             const CaptureModeOptions& avi);
    void AbortRecording(HRESULT hr);
    ULONGLONG MovieTime(DWORD timeStamp) const;
    ULONGLONG MovieFrameNumber(DWORD frameNumber) const;
    void WriteMovieFrame(CSaveThreadState& state, const CCaptureFrame& record,
                         const CaptureModeOptions& avi);
    void WriteMovieAudio(CSaveThreadState& state, const CCaptureFrame& record,
                         const CaptureModeOptions& avi);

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
