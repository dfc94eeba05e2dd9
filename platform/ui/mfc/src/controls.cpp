// Creation and the few multi-message calls of the control wrappers.
#include "velm/mfc/common_controls.h"

// Each Create here only picks the system window class and hands the rest to CWnd, so failure
// handling is that of CWnd::Create. List and combo box text is read through one shared helper,
// because the two differ only in their message numbers. Tooltip calls build a TOOLINFOW with
// tool_info, and a tool is later found again by the same window and id it was added with.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

namespace {

// The text of a list item through the control's length and text messages.
void read_item_text(const CWnd& control, UINT length_msg, UINT text_msg, int index, CString& text) {
    // The control answers a bad index with -1, which ends here as an empty string instead of
    // becoming a buffer size.
    int length = int(control.SendMessage(length_msg, WPARAM(index)));
    if (length < 0) {
        text.Empty();
        return;
    }
    // The buffer has length characters plus the string's own terminator slot, which is where the
    // control writes its closing NUL.
    control.SendMessage(text_msg, WPARAM(index),
                        reinterpret_cast<LPARAM>(text.GetBufferSetLength(length)));
    // The length message may report more than the text really has, so the string is cut at the
    // first NUL after the copy.
    text.ReleaseBuffer();
}

} // namespace

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return CWnd::Create(u"STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return CWnd::Create(u"BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(u"EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    DWORD start = 0, end = 0;
    // The message's return value packs both positions into 16 bits each; passing pointers keeps
    // positions above 65535 intact.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = int(start);
    nEndChar = int(end);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(u"COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
    read_item_text(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex, rString);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(u"LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& rString) const {
    read_item_text(*this, LB_GETTEXTLEN, LB_GETTEXT, nIndex, rString);
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(TRACKBAR_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(UPDOWN_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(PROGRESS_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TABCONTROLW, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Only the text is marked valid in the mask, so the new tab gets no image and no item data. The
// cast drops const because TCITEMW is also used for reading; an insertion only reads the text.
LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    return InsertItem(nItem, &item);
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    // A tooltip is a popup, so pParentWnd becomes its owner, not a parent that clips it, and it
    // may be null.
    return CWnd::CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
}

namespace {

// Describes a tool in one of two ways. With a nonzero nIDTool the tool is an area inside pWnd.
// With zero the tool is pWnd itself: its handle serves as the id, its parent is the owner, and
// TTF_SUBCLASS lets the tooltip watch the window's mouse messages by itself.
TOOLINFOW tool_info(CWnd* pWnd, UINT_PTR nIDTool, LPCTSTR lpszText) {
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = nIDTool ? pWnd->m_hWnd : ::GetParent(pWnd->m_hWnd);
    info.uId = nIDTool ? nIDTool : reinterpret_cast<UINT_PTR>(pWnd->m_hWnd);
    info.uFlags = nIDTool ? 0 : TTF_IDISHWND | TTF_SUBCLASS;
    info.lpszText = const_cast<LPWSTR>(lpszText);
    return info;
}

} // namespace

// An explicit rectangle wins. Without one, an area tool covers the client area of pWnd as it is
// now and does not follow later resizing; a whole-window tool needs no rectangle.
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    TOOLINFOW info = tool_info(pWnd, nIDTool, lpszText);
    if (lpRectTool)
        info.rect = *lpRectTool;
    else if (nIDTool)
        pWnd->GetClientRect(&info.rect);
    return BOOL(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

// nIDTool must be the value given to AddTool, since zero and nonzero ids yield different window
// and id pairs.
void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    TOOLINFOW info = tool_info(pWnd, nIDTool, nullptr);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    TOOLINFOW info = tool_info(pWnd, nIDTool, lpszText);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}
