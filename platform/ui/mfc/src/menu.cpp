// CMenu over the menu calls; temporary objects for handles the program did not wrap.
#include "thread_state.h"
#include "velm/mfc/menu.h"
#include "velm/mfc/wnd.h"

IMPLEMENT_DYNAMIC(CMenu, CObject)

BOOL CMenu::Attach(HMENU hMenu) {
    // A null handle, such as a failed LoadMenuW gives, and an object that already holds a menu
    // both yield FALSE.
    if (!hMenu || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

// Empties the object without destroying the menu, so the caller takes over the handle.
HMENU CMenu::Detach() {
    HMENU hMenu = m_hMenu;
    m_hMenu = nullptr;
    return hMenu;
}

// The thread state's map owns the wrapper and returns the same one for a repeated handle, so
// callers must not delete it.
CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu)
        return nullptr;
    auto& slot = velm::mfc::thread_state().temp_menus[hMenu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = hMenu;
    }
    return slot.get();
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    return LoadMenu(MAKEINTRESOURCEW(nIDResource));
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
    return Attach(::LoadMenuW(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu)
        return FALSE;
    // Detaching first leaves the object empty even when the system call fails.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // Holds up to 255 characters and a terminator, and longer text is cut. The zeroed buffer makes
    // rString empty when the call fails.
    WCHAR text[256] = {};
    int length = ::GetMenuStringW(m_hMenu, nIDItem, text, 256, nFlags);
    rString = text;
    return length;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, lpRect);
}

BOOL CMenu::TrackPopupMenuEx(UINT nFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm) {
    return ::TrackPopupMenuEx(m_hMenu, nFlags, x, y, pWnd ? pWnd->GetSafeHwnd() : nullptr, lptpm);
}
