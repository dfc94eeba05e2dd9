// Dialog data exchange: DoDataExchange moves values between members and controls in the
// direction UpdateData asks for.
#pragma once

#include "velm/mfc/app.h"

class VELM_API CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate; // TRUE: controls into members
    CWnd* m_pDlgWnd;
    // The control nIDC of the dialog; a missing control fails the exchange.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC) { return PrepareCtrl(nIDC); }
    // Ends the exchange: UpdateData returns FALSE with focus on the last prepared control.
    [[noreturn]] void Fail();

private:
    HWND m_hWndLastControl = nullptr;
};

// Thrown by CDataExchange::Fail, caught by UpdateData.
class VELM_API CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
};

VELM_API void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
VELM_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
VELM_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
VELM_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
VELM_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);
VELM_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
VELM_API void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// value: index of the checked radio button of the group that starts at nIDC, -1 for none.
VELM_API void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
VELM_API void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
VELM_API void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
