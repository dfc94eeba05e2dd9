/*
 * Applies enabled, checked and text state to a menu item, a control window or both. DoUpdate sends
 * this object through the target's OnCmdMsg, and the handler found there calls the setters back.
 */
#include "velm/mfc/cmd_target.h"

#include "velm/mfc/menu.h"
#include "velm/mfc/wnd.h"

void CCmdUI::Enable(BOOL bOn) {
    if (m_pMenu)
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
    if (m_pOther) {
        CWnd* parent = m_pOther->GetParent();
        // Focus moves on before the control is disabled, since a disabled window can't take
        // keyboard input.
        if (!bOn && parent && CWnd::GetFocus() == m_pOther)
            parent->SendMessage(WM_NEXTDLGCTL, 0, FALSE);
        m_pOther->EnableWindow(bOn);
    }
    // Tells DoUpdate that the state was set explicitly, so its fallback leaves it alone.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pMenu)
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    if (m_pOther && (m_pOther->GetStyle() & BS_TYPEMASK) != BS_PUSHBUTTON)
        m_pOther->SendMessage(BM_SETCHECK, WPARAM(nCheck));
}

void CCmdUI::SetRadio(BOOL bOn) {
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText) {
    if (m_pMenu) {
        // ModifyMenu replaces the item's flags along with its text, so the grayed and checked bits
        // are carried over.
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    }
    if (m_pOther)
        m_pOther->SetWindowText(lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) {
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, int(CN_UPDATE_COMMAND_UI), this, nullptr);
    if (!handled && bDisableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr};
        // Passing info makes this a query: the command isn't run, and the item is enabled only if
        // a command handler is found.
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
