// CCaptureSettingsDlg: the "Capture settings" panel: the image format, the capture mode with one
// options record per mode, and the Start/Stop Capture button. Its settings live in the registry
// key "Settings" of the application.
#pragma once

#include "capture_mode_options.h"
#include "floating_dlg.h"

#include <atomic>

class CCaptureSettingsDlg : public CFloatingDlg {
    DECLARE_DYNAMIC(CCaptureSettingsDlg)
public:
    CCaptureSettingsDlg();

    UINT GetID() const override { return IDD; }

    // Safe on any thread: the grab path reads it for every frame. Off the UI thread SetCapturing
    // stores the flag and posts the update of the controls.
    virtual BOOL IsCapturing() const;
    virtual void SetCapturing(BOOL bCapturing);

    // Reads every setting and record (a missing key or value keeps the default) and, when the
    // window exists, shows them.
    void LoadSettings();
    void SaveSettings();
    // Enables the controls by the capture state, the image format and the mode.
    void UpdateControls();
    // FALSE: only the saving progress shows while queued frames are written; TRUE: back to normal.
    void SetSavingMode(BOOL bNormal);
    // The main window's placeholder movie writer; the AVI options read *pId when they open.
    void SetMovieWriter(const DWORD* pId) { m_pMovieWriter = pId; }

    CaptureModeOptions m_SingleFrameOpts;
    CaptureModeOptions m_MultipleFrameOpts;
    CaptureModeOptions m_AVIOpts;
    // The record of the selected mode.
    CaptureModeOptions* m_pCurrentOptions;
    DWORD m_nSaveType = 0;
    DWORD m_nImageType = 0;
    BOOL m_bNormalize = FALSE;
    // 0 "Best" (quality 100) to 9 "Small" (quality 10).
    DWORD m_nJpgQuality = 0;

    enum { IDD = IDD_CAPTURE_SETTINGS };

protected:
    BOOL OnInitDialog() override;

    afx_msg void OnImageType(UINT nID);
    afx_msg void OnSaveType(UINT nID);
    afx_msg void OnNormalize();
    afx_msg void OnOptions(UINT nID);
    afx_msg void OnStartCapture();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg LRESULT OnCapturingChanged(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void ReadSettings(); // the registry part of LoadSettings
    void SelectImageType(DWORD nType);
    void SelectSaveType(DWORD nType);
    // Slider 1005 for JPEG, Normalize for TIFF and RAW, the options button of the mode.
    void EnableByTypes();
    void EnableChildren(BOOL bEnable, std::initializer_list<int> except);
    void ShowCapturing();

    std::atomic<bool> m_bCapturing{false};
    const DWORD* m_pMovieWriter = nullptr;
};
