// The main window's handlers of the lookup-table panel: the table to the card, table files and
// the table's enable switch.
#include "frame/main_frame.h"

#include <afxdlgs.h>

namespace {

constexpr LPCTSTR kLutExtension = u"lut";
constexpr LPCTSTR kLutFilter = u"LUT Files (*.lut)|*.lut|All files|*.*||";

// Runs the open or save dialog for a table file from the folder last chosen; empty when
// cancelled. title gets the chosen file's title.
CString ChooseLutFile(BOOL bOpen, CWnd* pOwner, CString& folder, CString& title) {
    CFileDialog dialog(bOpen, kLutExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       kLutFilter, pOwner);
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder.GetString();
    if (dialog.DoModal() != IDOK)
        return CString();
    folder = dialog.GetFolderPath();
    title = dialog.GetFileTitle();
    return dialog.GetPathName();
}

} // namespace

void CMainFrame::OnLutTransfer() {
    m_RGBLutDlg.GetLUT(&m_Holder.m_Lut);
    ORVSDI_SetLUT(m_hGrabber, VideoPort(), &m_Holder.m_Lut);
    m_CaptureSettingsDlg.SaveSettings();
}

void CMainFrame::OnLutLoad() {
    CString title;
    CString path = ChooseLutFile(TRUE, &m_RGBLutDlg, m_strLutFolder, title);
    if (path.IsEmpty())
        return;
    ORVSDI_LUT lut{};
    if (ORVSDI_ReadLUTFileW(&lut, path.GetString()) != ORVSDI_STATUS_OK) {
        CString message;
        message.Format(u"Can't read file %s", title.GetString());
        AfxMessageBox(message);
    }
    m_RGBLutDlg.SetLUT(&lut);
}

void CMainFrame::OnLutSave() {
    CString title;
    CString path = ChooseLutFile(FALSE, &m_RGBLutDlg, m_strLutFolder, title);
    if (path.IsEmpty())
        return;
    ORVSDI_LUT lut;
    m_RGBLutDlg.GetLUT(&lut);
    if (ORVSDI_WriteLUTFileW(&lut, path.GetString()) != ORVSDI_STATUS_OK) {
        CString message;
        message.Format(u"Can't write file %s", title.GetString());
        AfxMessageBox(message);
    }
}

void CMainFrame::OnLutEnable() {
    m_Holder.m_bLutEnabled = BYTE(m_RGBLutDlg.IsLUTEnabled() ? 1 : 0);
    ORVSDI_EnableLUT(m_hGrabber, VideoPort(), m_Holder.m_bLutEnabled != 0);
}
