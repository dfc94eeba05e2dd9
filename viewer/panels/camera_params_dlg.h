// CCameraParamsDlg: the "Camera parameters" panel. Shows what the board reports about its input,
// holds the grab format the main window passes to the SDK, the grab button and the audio
// preview controls.
#pragma once

#include "floating_dlg.h"

#include <ORVSDI.h>

#include <atomic>
#include <map>

class CCameraParamsDlg : public CFloatingDlg {
    DECLARE_DYNAMIC(CCameraParamsDlg)
public:
    CCameraParamsDlg();

    UINT GetID() const override { return IDD; }

    virtual ORVSDI_CameraStatus GetCameraStatus() const;
    virtual void SetCameraStatus(const ORVSDI_CameraStatus& status);
    virtual ORVSDI_CameraData GetCameraData() const;
    virtual void SetCameraData(const ORVSDI_CameraData& data);
    virtual BOOL IsGrabbing() const;
    virtual void SetGrabbing(BOOL bGrabbing);
    // Safe on any thread: the grab path reads it for every audio block.
    virtual BOOL IsAudioPreview() const;
    virtual void SetAudioPreview(BOOL bPreview);
    virtual UINT GetVolume() const;
    virtual void SetVolume(UINT nVolume);
    virtual DWORD GetMode() const;
    virtual void SetMode(DWORD dwMode);
    virtual int GetRate() const;
    virtual void SetRate(int nRate);
    virtual int GetWidth() const;
    virtual void SetWidth(int nWidth);
    virtual int GetHeight() const;
    virtual void SetHeight(int nHeight);
    virtual BOOL GetSMPTE() const;
    virtual void SetSMPTE(BOOL bSMPTE);
    virtual BOOL IsLocked() const;
    virtual void SetLocked(BOOL bLocked);
    virtual int GetStandard() const;
    virtual void SetStandard(int nStandard);
    virtual BOOL IsAudioPresent() const;
    virtual void SetAudioPresent(BOOL bPresent);
    virtual int GetOutputFormat() const;
    virtual void SetOutputFormat(int nFormat);
    virtual int GetTransferMode() const;
    virtual void SetTransferMode(int nMode);
    virtual int GetAudioFormat() const;
    virtual void SetAudioFormat(int nFormat);

    enum { IDD = IDD_CAMERA_PARAMS };

protected:
    BOOL OnInitDialog() override;
    // Enter applies.
    void OnOK() override;

    void UpdateControls();
    void UpdateGrabButton();

    afx_msg void OnGrab();
    afx_msg void OnPreview();
    afx_msg void OnApply();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    int GetSelection(int nID) const;
    void SetSelection(int nID, int nIndex);
    void SetFlagText(int nID, BYTE bFlag);

    DWORD m_dwMode = 0;
    BYTE m_bSMPTE = 0;
    BYTE m_bLocked = 0;
    BYTE m_bAudioPresent = 0;
    std::atomic<bool> m_bAudioPreview{false}; // the check state of "Enable preview"
    std::map<DWORD, CString> m_ModeText;
    std::map<bool, CString> m_FlagText;
    CBrush m_brGreen;
    CBrush m_brRed;
};
