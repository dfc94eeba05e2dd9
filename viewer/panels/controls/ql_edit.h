// QlEdit: the numeric entry's edit. It takes digits, one decimal point and a leading minus; Enter
// and focus loss post its owner WM_COMMAND(MAKEWPARAM(id, 0)), an accepted character code 1.
#pragma once

#include <afxwin.h>

#include <string>

namespace ql {

// Whether the edit takes a typed character, given its text and the caret's distance in pixels
// from the left edge.
bool EditAccepts(const std::u16string& text, int caretX, UINT ch, bool integerMode);

} // namespace ql

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class QlEdit : public CEdit {
public:
    // Created on the system edit class with a client edge; notifications go to pNotify.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID, CWnd* pNotify,
                double dMin, double dMax, bool bInteger);

    void SetValue(double value);
    // The text as a number; 0 when it is none.
    double GetValue() const;

protected:
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    void PostOwner(WORD code);

    HWND m_hNotify = nullptr;
    UINT m_nID = 0;
    std::string m_strFormat; // printf format of SetValue; empty: "%.2f"
    double m_dMin = 0;
    double m_dMax = 0;
    bool m_bInteger = false;
};

#pragma GCC diagnostic pop
