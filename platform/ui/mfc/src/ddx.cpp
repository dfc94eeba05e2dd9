// Dialog data exchange between members and controls.
#include "velm/mfc/ddx.h"

#include "velm/mfc/controls.h"

#include <cmath>
#include <cstdlib>

// Moves values between a dialog's controls and its members, in the direction given by
// m_bSaveAndValidate. UpdateData builds a CDataExchange and runs DoDataExchange, which calls the
// DDX functions; each finds its control through the exchange object and reads or writes it. Bad
// input shows a message and throws CUserException, which UpdateData turns into FALSE. Members
// exchanged before the failing one keep their new values.
IMPLEMENT_DYNAMIC(CUserException, CException)

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (!control)
        Fail();
    // Remembered so that Fail can put the focus back on the control whose content was refused. A
    // missing control fails before this, leaving the previous one recorded.
    m_hWndLastControl = control;
    return control;
}

void CDataExchange::Fail() {
    // Focus moves only when saving, as there is no user input to correct while the controls are
    // being filled.
    if (m_bSaveAndValidate && m_hWndLastControl)
        ::SetFocus(m_hWndLastControl);
    throw new CUserException;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        // The exception is thrown as a heap pointer, so the handler has to free it. Other
        // exception types pass through to the caller.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

namespace {

CString control_text(HWND control) {
    CString text;
    CWnd::FromHandle(control)->GetWindowText(text);
    return text;
}

// Tells the user what the control should hold, then fails the exchange.
[[noreturn]] void fail_with(CDataExchange* pDX, LPCTSTR prompt) {
    ::MessageBoxW(::GetAncestor(pDX->m_pDlgWnd->m_hWnd, GA_ROOT), prompt, AfxGetAppName(),
                  MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

// The whole text as a number of the target's range; fails the exchange otherwise.
long long parse_integer(CDataExchange* pDX, HWND control, long long low, long long high) {
    CString text = control_text(control);
    text.Trim();
    WCHAR* end = nullptr;
    // Parsing in 64 bits keeps an input such as 3000000000 exact, so the range test can refuse it
    // for an int. end points into text, which must stay unchanged until it has been checked.
    long long value = _wcstoi64(text, &end, 10);
    // The empty test is needed on its own, because an empty text leaves end at a NUL and the value
    // at 0. A character left at end, as in "12x", means the text was not wholly a number.
    if (text.IsEmpty() || !end || *end || value < low || value > high)
        fail_with(pDX, low < 0 ? u"Please enter an integer." : u"Please enter a positive integer.");
    return value;
}

// Takes the accepted range from T, so an unsigned field refuses "-1" and gets the prompt for a
// positive integer. The format has to fit T, since value goes through a variable argument list.
template <class T>
void exchange_integer(CDataExchange* pDX, int nIDC, T& value, const WCHAR* format) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = T(parse_integer(pDX, control, (long long)std::numeric_limits<T>::min(),
                                (long long)std::numeric_limits<T>::max()));
    } else {
        CString text;
        text.Format(format, value);
        ::SetWindowTextW(control, text);
    }
}

// A state one message reads and another sets (a check, a selection).
void exchange_state(CDataExchange* pDX, int nIDC, int& value, UINT get, UINT set) {
    // For list and combo boxes, -1 stands for no selection in both directions: it is what the get
    // message returns and what clears the selection when set.
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = int(::SendMessageW(control, get, 0, 0));
    else
        ::SendMessageW(control, set, WPARAM(value), 0);
}

} // namespace

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // DoDataExchange runs on each UpdateData, but a control is subclassed only once; later passes
    // stop here in either direction.
    if (rControl.m_hWnd)
        return;
    if (!rControl.SubclassWindow(pDX->PrepareCtrl(nIDC)))
        AfxThrowResourceException();
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = control_text(control);
    else
        ::SetWindowTextW(control, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    exchange_integer(pDX, nIDC, value, u"%d");
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    exchange_integer(pDX, nIDC, value, u"%u");
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
    exchange_integer(pDX, nIDC, value, u"%lld");
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text = control_text(control);
        text.Trim();
        WCHAR* end = nullptr;
        double parsed = wcstod(text, &end);
        // The finite test refuses what wcstod accepts beyond plain numbers, such as "inf" and
        // "nan", and values that overflow to infinity.
        if (text.IsEmpty() || !end || *end || !std::isfinite(parsed))
            fail_with(pDX, u"Please enter a number.");
        value = parsed;
    } else {
        CString text;
        // Fifteen significant digits show 0.1 as "0.1" without binary rounding noise; a value
        // needing more digits comes back slightly changed on the next save.
        text.Format(u"%.15g", value);
        ::SetWindowTextW(control, text);
    }
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    exchange_state(pDX, nIDC, value, BM_GETCHECK, BM_SETCHECK);
}

// Maps a group of radio buttons to the zero-based index of the checked one. When saving, -1 means
// none is checked; when loading, a value that matches no button unchecks them all.
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group runs from nIDC up to the next control that starts a group.
    int index = 0;
    for (HWND button = control; button; button = ::GetWindow(button, GW_HWNDNEXT)) {
        LONG_PTR style = ::GetWindowLongPtrW(button, GWL_STYLE);
        // The first control normally carries WS_GROUP itself, so it is exempt from the test that
        // ends the group.
        if (button != control && (style & WS_GROUP))
            break;
        // Other controls inside the group are passed over without using up an index: with a radio
        // button, a label and a second radio button, the second button is index 1.
        if (::SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    value = index;
            } else {
                ::SendMessageW(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED,
                               0);
            }
            ++index;
        }
    }
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    exchange_state(pDX, nIDC, index, CB_GETCURSEL, CB_SETCURSEL);
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    exchange_state(pDX, nIDC, index, LB_GETCURSEL, LB_SETCURSEL);
}
