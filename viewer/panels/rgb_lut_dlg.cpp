// The lookup-table panel's accessors; its three curve controls come later, and until they exist
// the panel gives its identity table.
#include "rgb_lut_dlg.h"

IMPLEMENT_DYNAMIC(CRGBLutDlg, CFloatingDlg)

CRGBLutDlg::CRGBLutDlg() : CFloatingDlg(IDD, FALSE, 0, PN_LUT_VISIBILITY) {
    for (int i = 0; i < 256; ++i) {
        BYTE level = BYTE(i);
        m_FallbackLUT.Entries[i] = {level, level, level, level};
    }
}

ORVSDI_LUT* CRGBLutDlg::GetLUT(ORVSDI_LUT* pLUT) const {
    *pLUT = m_FallbackLUT;
    return pLUT;
}

void CRGBLutDlg::SetLUT(const ORVSDI_LUT*) {}

BOOL CRGBLutDlg::IsLUTEnabled() const {
    return m_hWnd && ::GetDlgItem(m_hWnd, IDC_LUT_ENABLE) && IsDlgButtonChecked(IDC_LUT_ENABLE);
}

void CRGBLutDlg::SetLUTEnabled(BOOL bEnabled) {
    if (m_hWnd && ::GetDlgItem(m_hWnd, IDC_LUT_ENABLE))
        CheckDlgButton(IDC_LUT_ENABLE, bEnabled ? BST_CHECKED : BST_UNCHECKED);
}
