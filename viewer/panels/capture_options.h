// CCaptureOptions: the modal options of a capture mode, editing a copy of its record (m_Options):
// file name, text stamps, timed-capture rules, frame limits, buffering, freezing the preview,
// compressor and audio. CSingleFrameOpts, CMultipleFrameOpts and CAVIOpts differ only in their
// template; controls a template lacks are skipped.
#pragma once

#include "capture_mode_options.h"
#include "panels_resource.h"

#include <afxwin.h>

class CCaptureOptions : public CDialog {
    DECLARE_DYNAMIC(CCaptureOptions)
public:
    CaptureModeOptions m_Options;

protected:
    // nMovieWriter: the placeholder movie writer whose compressors the AVI options list.
    CCaptureOptions(UINT nIDTemplate, const CaptureModeOptions& options, CWnd* pParent,
                    DWORD nMovieWriter);

    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnBrowse();
    afx_msg void OnStamp(UINT nID);
    afx_msg void OnEvent(UINT nID);
    afx_msg void OnAppendFileName(UINT nID);
    afx_msg void OnCompressor();
    afx_msg void OnCompressorOptions();
    afx_msg void OnFrameLimitChange(UINT nID);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    bool Has(int nID) const { return ::GetDlgItem(m_hWnd, nID) != nullptr; }
    void Enable(int nID, BOOL bEnable);
    void SetCheck(int nID, DWORD bChecked);
    // The file name (single frame and AVI) takes the extension of its mode.
    void ApplyExtension();
    void ShowDurations();
    void ShowFrameLimits();
    void FillPositions();
    void FillCompressors();
    void BindCompressor(LPCWSTR name);
    void EnableCaptureEvery();
    void EnableStamps();
    // A frame-limit spin at 0 shows "Unlimited" in its buddy.
    void ShowUnlimited(int nSpin, int nBuddy);
    void BrowseFile();
    void BrowseFolder();
    void ReadControls();

    UINT m_nTemplate;
    DWORD m_nMovieWriter;
};

class CSingleFrameOpts : public CCaptureOptions {
    DECLARE_DYNAMIC(CSingleFrameOpts)
public:
    CSingleFrameOpts(const CaptureModeOptions& options, CWnd* pParent);
    enum { IDD = IDD_SINGLE_FRAME_OPTS };
};

class CMultipleFrameOpts : public CCaptureOptions {
    DECLARE_DYNAMIC(CMultipleFrameOpts)
public:
    CMultipleFrameOpts(const CaptureModeOptions& options, CWnd* pParent);
    enum { IDD = IDD_MULTIPLE_FRAME_OPTS };
};

class CAVIOpts : public CCaptureOptions {
    DECLARE_DYNAMIC(CAVIOpts)
public:
    CAVIOpts(const CaptureModeOptions& options, CWnd* pParent, DWORD nMovieWriter);
    enum { IDD = IDD_AVI_OPTS };
};
