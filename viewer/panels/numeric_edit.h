// CNumericEdit: an edit that takes only digits, '.', backspace and a leading '-' from the
// keyboard, and reports its own focus loss to its owner (else its parent) as
// WM_COMMAND(MAKEWPARAM(id, 0), edit) in place of the edit-lost-focus notification.
#pragma once

#include <afxwin.h>

// Whether a typed character reaches the edit: nSelStart is where the selection starts.
bool NumericEditAccepts(UINT nChar, bool bEmpty, int nSelStart);

class CNumericEdit : public CEdit {
    DECLARE_DYNAMIC(CNumericEdit)
protected:
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus();
    DECLARE_MESSAGE_MAP()
};
