// CCaptureSettingsDlg: the "Capture settings" panel: what a capture produces and its Start/Stop
// button.
#pragma once

#include "floating_dlg.h"

#include <atomic>

class CCaptureSettingsDlg : public CFloatingDlg {
    DECLARE_DYNAMIC(CCaptureSettingsDlg)
public:
    CCaptureSettingsDlg();

    UINT GetID() const override { return IDD; }

    // Safe on any thread: the grab path reads it for every frame.
    virtual BOOL IsCapturing() const;
    virtual void SetCapturing(BOOL bCapturing);

    enum { IDD = IDD_CAPTURE_SETTINGS };

private:
    std::atomic<bool> m_bCapturing{false};
};
