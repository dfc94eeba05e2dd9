/*
 * Filters typing into a number field and reports to its owner by posted messages. OnChar asks
 * EditAccepts about each character, lets the system edit insert the accepted ones and posts code
 * 1; Enter and focus loss post code 0. The owner then reads the text with GetValue and may write
 * it back with SetValue.
 */
#include "ql_edit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ql {

bool EditAccepts(const std::u16string& text, int caretX, UINT ch, bool integerMode) {
    if (ch >= '0' && ch <= '9')
        return true;
    if (ch == '.')
        return !integerMode && text.find(u'.') == std::u16string::npos;
    // The minus is taken only with the caret within 2 pixels of the left edge, which stands for
    // the start of the text.
    if (ch == '-')
        return (text.empty() || text[0] != u'-') && caretX <= 2;
    return ch == VK_BACK;
}

} // namespace ql

BEGIN_MESSAGE_MAP(QlEdit, CEdit)
ON_WM_GETDLGCODE()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL QlEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID, CWnd* pNotify,
                    double dMin, double dMax, bool bInteger) {
    // Only the handle is kept, so pNotify must already have its window.
    m_hNotify = pNotify ? pNotify->m_hWnd : nullptr;
    m_nID = nID;
    m_dMin = dMin;
    m_dMax = dMax;
    m_bInteger = bInteger;
    return CWnd::CreateEx(WS_EX_CLIENTEDGE, u"EDIT", nullptr, dwStyle | WS_CHILD, rect, pParent,
                          nID);
}

// The text is rounded to the format, so 0.456 shown as 0.46 also reads back as 0.46. Integer mode
// truncates towards zero: 2.9 shows 2.
void QlEdit::SetValue(double value) {
    char text[256];
    if (m_bInteger)
        std::snprintf(text, sizeof(text), "%d", int(value));
    else
        std::snprintf(text, sizeof(text), m_strFormat.empty() ? "%.2f" : m_strFormat.c_str(),
                      value);
    SetWindowText(CString(text));
}

double QlEdit::GetValue() const {
    CString text;
    GetWindowText(text);
    std::string narrow;
    // A character outside ASCII becomes "?", where strtod stops, so only the number in front of it
    // counts.
    for (const WCHAR* c = text.GetString(); *c; ++c)
        narrow += *c < 0x80 ? char(*c) : '?';
    return std::strtod(narrow.c_str(), nullptr);
}

UINT QlEdit::OnGetDlgCode() {
    // Without this flag a dialog would keep Enter for its default button and OnChar would not see
    // it.
    return UINT(Default()) | DLGC_WANTALLKEYS;
}

void QlEdit::OnChar(UINT nChar, UINT, UINT) {
    if (nChar == VK_RETURN) {
        PostOwner(0);
        return;
    }
    CString text;
    GetWindowText(text);
    POINT caret{};
    ::GetCaretPos(&caret);
    if (!ql::EditAccepts(std::u16string(text.GetString()), caret.x, nChar, m_bInteger))
        return;
    Default();
    PostOwner(1);
}

void QlEdit::OnKillFocus(CWnd*) {
    Default();
    PostOwner(0);
}

void QlEdit::PostOwner(WORD code) {
    // Posting lets the edit finish its own message first; the owner's reply may replace the text.
    if (m_hNotify)
        ::PostMessageW(m_hNotify, WM_COMMAND, MAKEWPARAM(m_nID, code),
                       reinterpret_cast<LPARAM>(m_hWnd));
}
