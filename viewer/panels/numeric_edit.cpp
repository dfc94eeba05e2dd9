/*
 * Filters typed characters before the edit handles them, and reflects the edit's focus loss back
 * into the class to be passed on as a command.
 */
#include "numeric_edit.h"

IMPLEMENT_DYNAMIC(CNumericEdit, CEdit)

BEGIN_MESSAGE_MAP(CNumericEdit, CEdit)
ON_WM_CHAR()
ON_CONTROL_REFLECT(EN_KILLFOCUS, OnKillFocus)
END_MESSAGE_MAP()

bool NumericEditAccepts(UINT nChar, bool bEmpty, int nSelStart) {
    if ((nChar >= '0' && nChar <= '9') || nChar == '\b' || nChar == '.')
        return true;
    // With "12" and the caret after the 1, nSelStart is 1 and the minus is refused.
    return nChar == '-' && (bEmpty || nSelStart == 0);
}

void CNumericEdit::OnChar(UINT nChar, UINT, UINT) {
    int start = 0, end = 0;
    GetSel(start, end);
    // Default passes the current message on to the edit; skipping it drops the character.
    if (NumericEditAccepts(nChar, GetWindowTextLength() == 0, start))
        Default();
}

void CNumericEdit::OnKillFocus() {
    HWND target = ::GetWindow(m_hWnd, GW_OWNER);
    if (!target)
        target = ::GetParent(m_hWnd);
    if (target)
        ::SendMessageW(target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0),
                       reinterpret_cast<LPARAM>(m_hWnd));
}
