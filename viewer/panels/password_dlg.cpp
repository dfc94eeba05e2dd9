#include "password_dlg.h"

#include "tester_password.h"

CPasswordDlg::CPasswordDlg(std::string hash, CWnd* pParent)
    : CDialog(IDD, pParent), m_strHash(std::move(hash)) {}

BOOL CPasswordDlg::OnInitDialog() {
    m_bAccepted = FALSE;
    return CDialog::OnInitDialog();
}

// The entry is read whole, then wiped from the edit; the copy is wiped once checked.
void CPasswordDlg::OnOK() {
    HWND hEdit = ::GetDlgItem(m_hWnd, IDC_PASSWORD);
    const int nLength = ::GetWindowTextLengthW(hEdit);
    CSecretText<WCHAR> text(size_t(nLength) + 1);
    text.Truncate(size_t(::GetWindowTextW(hEdit, text.data(), nLength + 1)));
    WipeEntry();
    m_bAccepted = VerifyTesterPassword(m_strHash, text.view());
    CDialog::OnOK();
}

void CPasswordDlg::OnCancel() {
    WipeEntry();
    CDialog::OnCancel();
}

void CPasswordDlg::WipeEntry() {
    SetDlgItemText(IDC_PASSWORD, u"");
}
