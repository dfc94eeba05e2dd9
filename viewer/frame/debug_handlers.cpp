// The Debug command: the register tester behind its access password.
#include "frame/main_frame.h"
#include "panels/password_dlg.h"
#include "panels/tester_password.h"

void CMainFrame::OnDebug() {
    // The command is a toggle, and closing a visible tester asks for no password.
    if (m_CardTesterDlg.m_hWnd && m_CardTesterDlg.IsWindowVisible()) {
        m_CardTesterDlg.SendMessage(WM_CLOSE);
        return;
    }
    std::optional<std::string> hash = ReadTesterPasswordHash();
    if (!hash) {
        AfxMessageBox(u"The register tester has no password. Set one with: Velmora "
                      u"--set-tester-password",
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The hash is moved into the dialog and must not be used here afterwards.
    CPasswordDlg password(std::move(*hash), this);
    // OK alone is not enough: the dialog must also have set m_bAccepted, otherwise the tester
    // stays hidden.
    if (password.DoModal() == IDOK && password.m_bAccepted)
        m_CardTesterDlg.ShowWindow(SW_SHOW);
}

void CMainFrame::OnUpdateDebug(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_CardTesterDlg.m_hWnd && m_CardTesterDlg.IsWindowVisible());
}
