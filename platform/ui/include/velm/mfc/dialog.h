// CDialog: a dialog made from a resource template, modal (DoModal) or modeless (Create); its
// controls' values move through DoDataExchange.
#pragma once

#include "velm/mfc/app.h"
#include "velm_dialogs.h"

// Each class declares its own Create, hiding the window's as callers expect.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class VELM_API CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

    // Runs the dialog until EndDialog; its result, or -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // A modeless dialog; it stays until DestroyWindow.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    // Fills the controls from the members (UpdateData(FALSE)); TRUE lets the dialog put the
    // focus on its first control.
    virtual BOOL OnInitDialog();
    // Reads the controls back (UpdateData(TRUE)) and ends the dialog with IDOK when they are
    // valid.
    virtual void OnOK();
    virtual void OnCancel();
    // Keyboard navigation of the dialog (Tab, arrows, Enter, Esc).
    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nIDHelp = 0;
    LPCTSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// The dialog procedure of CDialog windows: what their message maps leave goes to the dialog
// manager's defaults, except WM_INITDIALOG, which runs OnInitDialog.
VELM_API INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

#pragma GCC diagnostic pop
