// CPasswordDlg: asks for the register tester's access password. OK checks the entry against
// the stored hash and ends the dialog with OK whether it matched or not; m_bAccepted tells.
#pragma once

#include "password_resource.h"

#include <afxwin.h>

#include <string>

class CPasswordDlg : public CDialog {
public:
    // hash: the stored password hash the entry is checked against.
    explicit CPasswordDlg(std::string hash, CWnd* pParent = nullptr);

    BOOL m_bAccepted = FALSE;

    enum { IDD = IDD_PASSWORD };

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void WipeEntry();

    std::string m_strHash;
};
