// CDialog over the dialog manager: the dialog window is attached as it is made, so its first
// messages already reach the object.
#include "owner.h"
#include "thread_state.h"
#include "velm/mfc/dialog.h"
#include "velm/ui/create_observer.h"

// Runs modal and modeless dialogs from templates. DoModal and Create go through with_pending,
// which names the object as the one being created while the system makes the window. WM_INITDIALOG
// then finds the attached object and calls OnInitDialog, which fills the controls; OK saves them
// back and closes, Cancel closes without saving.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// Makes the dialog window with `dialog` attached to it.
template <class Make> auto with_pending(CDialog* dialog, Make make) {
    velm::ui::set_create_observer(&velm::mfc::attach_pending);
    auto& state = velm::mfc::thread_state();
    // The previous entry is kept because one dialog may be made while another creation is under
    // way.
    CWnd* outer = state.creating;
    state.creating = dialog;
    auto result = make();
    // Still naming this dialog means no window took the entry, for example after a failed
    // creation, so the outer one is put back. Any other value was set meanwhile and is left alone.
    if (state.creating == dialog)
        state.creating = outer;
    return result;
}

} // namespace

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    // FALSE leaves the message to the dialog manager's default handling. For WM_INITDIALOG, the
    // result of OnInitDialog decides whether the manager sets the initial focus.
    if (message != WM_INITDIALOG)
        return FALSE;
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (!wnd || !wnd->IsKindOf(RUNTIME_CLASS(CDialog)))
        return TRUE;
    return static_cast<CDialog*>(wnd)->OnInitDialog();
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)),
      m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal() {
    // Without a template, or with a window already attached, nothing is shown; -1 is also what
    // DialogBoxParamW returns on failure.
    if (!m_lpszTemplateName || m_hWnd)
        return -1;
    return with_pending(this, [&] {
        return ::DialogBoxParamW(AfxGetResourceHandle(), m_lpszTemplateName,
                                 velm::mfc::dialog_owner(m_pParentWnd), &AfxDlgProc, 0);
    });
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDHelp = nIDTemplate;
    return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    if (m_hWnd)
        return FALSE;
    // Must be set before the window is made, since OnInitDialog reads it while CreateDialogParamW
    // is still running.
    m_lpszTemplateName = lpszTemplateName;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    HWND hWnd = with_pending(this, [&] {
        return ::CreateDialogParamW(AfxGetResourceHandle(), lpszTemplateName,
                                    velm::mfc::dialog_owner(m_pParentWnd), &AfxDlgProc, 0);
    });
    return hWnd != nullptr;
}

void CDialog::EndDialog(int nResult) {
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
    // List items have to be in place before UpdateData sets the selections that refer to them.
    ExecuteDlgInit(m_lpszTemplateName);
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // If validation fails, the dialog stays open with the focus on the refused control.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // Only keyboard messages are offered to IsDialogMessageW, which handles Tab, arrows, Enter and
    // Escape.
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    return ::IsDialogMessageW(m_hWnd, pMsg);
}
