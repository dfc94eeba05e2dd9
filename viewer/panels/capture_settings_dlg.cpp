// The capture panel's state; its controls and settings come later.
#include "capture_settings_dlg.h"

IMPLEMENT_DYNAMIC(CCaptureSettingsDlg, CFloatingDlg)

CCaptureSettingsDlg::CCaptureSettingsDlg() : CFloatingDlg(IDD, FALSE, 0) {}

BOOL CCaptureSettingsDlg::IsCapturing() const {
    return m_bCapturing;
}

void CCaptureSettingsDlg::SetCapturing(BOOL bCapturing) {
    m_bCapturing = bCapturing != FALSE;
}
