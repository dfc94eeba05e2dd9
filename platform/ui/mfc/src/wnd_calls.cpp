// CWnd's wrappers of the window calls.
#include "velm/mfc/app.h"
#include "velm/mfc/frame.h"
#include "velm/mfc/menu.h"

#include <climits>

// Forwards calls on a window object to the Windows functions for its handle, turning object
// arguments into handles and returned handles into objects. Most returned objects come from
// FromHandle, so they may be temporary and should not be kept; a null handle gives a null pointer.
// Text, dialog-item and style helpers add conversion and range checks on top. The searches for
// parents and descendants walk the handles and look up objects on the way.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
               lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    // A null object means the top of the Z order.
    HWND after = pWndInsertAfter ? pWndInsertAfter->m_hWnd : HWND_TOP;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

// A rectangle is converted as two points, its top-left and bottom-right corners; a null window
// stands for the screen.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
    MapWindowPoints(pwndTo, reinterpret_cast<LPPOINT>(lpRect), 2);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const {
    return ::GetWindowPlacement(m_hWnd, lpwndpl);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) {
    return ::SetWindowPlacement(m_hWnd, lpwndpl);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, HRGN hrgn, UINT flags) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgn, flags);
}

// Returns the window that had the focus before, or null if there was none.
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* PASCAL CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* PASCAL CWnd::GetCapture() {
    return FromHandle(::GetCapture());
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const {
    int length = ::GetWindowTextLengthW(m_hWnd);
    ::GetWindowTextW(m_hWnd, rString.GetBufferSetLength(length), length + 1);
    rString.ReleaseBuffer();
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
    auto hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    return hFont ? CFont::FromHandle(hFont) : nullptr;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? 1 : 0, reinterpret_cast<LPARAM>(hIcon)));
}

DWORD CWnd::GetStyle() const {
    return DWORD(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
    return DWORD(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
}

namespace {

BOOL modify(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags) {
    DWORD style = DWORD(::GetWindowLongPtrW(hWnd, index));
    // Removal comes first, so a bit in both masks ends up set: style 5 with remove 1 and add 2
    // becomes 6.
    DWORD changed = (style & ~remove) | add;
    if (style == changed)
        return FALSE;
    ::SetWindowLongPtrW(hWnd, index, LONG_PTR(changed));
    // Changing the style bits alone does not refresh the frame; a caller passes SWP_FRAMECHANGED
    // for that. The zero position and size are ignored because of the flags.
    if (flags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

} // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return modify(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return modify(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

int CWnd::SetDlgCtrlID(int nID) {
    return int(::SetWindowLongPtrW(m_hWnd, GWLP_ID, nID));
}

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* pMenu) {
    return ::SetMenu(m_hWnd, pMenu ? pMenu->GetSafeHmenu() : nullptr);
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const {
    *phWnd = ::GetDlgItem(m_hWnd, nID);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
    ::SetWindowTextW(::GetDlgItem(m_hWnd, nID), lpszString);
}

// A missing control gives an empty string and length 0.
int CWnd::GetDlgItemText(int nID, CString& rString) const {
    rString.Empty();
    if (CWnd* item = GetDlgItem(nID))
        item->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    CString text;
    text.Format(bSigned ? u"%d" : u"%u", nValue);
    SetDlgItemText(nID, text);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    CString text;
    GetDlgItemText(nID, text);
    text.Trim();
    WCHAR* end = nullptr;
    // Parsed in 64 bits so that overflow shows in the range check below. Unsigned "-5" wraps on
    // parsing, becomes -5 in value and is refused; "4294967296" is one above UINT_MAX and is
    // refused too.
    long long value = bSigned ? _wcstoi64(text, &end, 10) : LONGLONG(_wcstoui64(text, &end, 10));
    // The whole trimmed text must be a number: "42" passes, while "12a" stops at the letter and
    // fails.
    bool ok = !text.IsEmpty() && end && *end == 0 &&
              (bSigned ? value >= INT_MIN && value <= INT_MAX : value >= 0 && value <= UINT_MAX);
    if (lpTrans)
        *lpTrans = ok;
    // A failure returns 0, just like a real zero, so only lpTrans tells them apart. A signed -1
    // comes back as 4294967295.
    return ok ? UINT(value) : 0;
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetOwner() const {
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}

CWnd* CWnd::GetTopLevelParent() const {
    HWND top = m_hWnd;
    // Climbs only from child windows. For a popup GetParent would return its owner, so the style
    // test stops the walk there.
    for (HWND parent;
         (GetWindowLongPtrW(top, GWL_STYLE) & WS_CHILD) && (parent = ::GetParent(top));)
        top = parent;
    return FromHandle(top);
}

CFrameWnd* CWnd::GetParentFrame() const {
    // Only permanent objects are considered, since a temporary one is a plain CWnd and cannot be a
    // frame. The search begins above this window, so a frame does not find itself.
    for (HWND parent = ::GetParent(m_hWnd); parent; parent = ::GetParent(parent))
        if (CWnd* wnd = FromHandlePermanent(parent); wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(wnd);
    return nullptr;
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}

// True for descendants at any depth, not for the window itself; null gives FALSE.
BOOL CWnd::IsChild(const CWnd* pWnd) const {
    return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd);
}

// Searches depth first: each child is tested, then its own descendants, before the next sibling.
// With bOnlyPerm a matching window without a permanent object is passed over and the search goes
// on below it.
CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == nID) {
            CWnd* found = bOnlyPerm ? FromHandlePermanent(child) : FromHandle(child);
            if (found)
                return found;
        }
        if (CWnd* found = FromHandle(child)->GetDescendantWindow(nID, bOnlyPerm))
            return found;
    }
    return nullptr;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

// The caller must give the DC back through ReleaseDC.
CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC) {
    return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0;
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    CRect window, area;
    GetWindowRect(window);
    CWnd* owner = pAlternateOwner ? pAlternateOwner : GetOwner();
    if (owner && owner->m_hWnd) {
        owner->GetWindowRect(area);
    } else {
        // Without an owner the window is centred in the monitor's work area, which leaves out the
        // taskbar.
        MONITORINFO info{sizeof(info), {}, {}, 0};
        ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &info);
        area = info.rcWork;
    }
    // A child is positioned in its parent's client coordinates, while the area so far is in screen
    // coordinates.
    if (GetStyle() & WS_CHILD)
        GetParent()->ScreenToClient(area);
    // A 300-pixel window in an area from 100 to 900 gets left = 100 + (800 - 300) / 2 = 350. A
    // window larger than the area sticks out on both sides.
    SetWindowPos(nullptr, area.left + (area.Width() - window.Width()) / 2,
                 area.top + (area.Height() - window.Height()) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
