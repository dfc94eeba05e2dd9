// Message routing of CWnd: the message map first, then the default procedure; commands and
// notifications offered to the control that sent them before the parent's map.
#include "thread_state.h"

using velm::mfc::thread_state;

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// Relies on the Win32 WM_CTLCOLOR* values being consecutive, with the message box one first and
// the static one last.
bool is_ctlcolor(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// Offers a notification to the attached object of the control that sent it.
BOOL reflect(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Asks only for a permanently attached object, so a control without one gives FALSE and the
    // callers go on to the parent's map.
    CWnd* child = CWnd::FromHandlePermanent(hWndChild);
    return child && child->OnChildNotify(message, wParam, lParam, pResult);
}

// Records the state update-UI handlers set, to tell whether a command is enabled.
class CTestCmdUI : public CCmdUI {
public:
    // Starts TRUE so that a command without an update handler counts as enabled.
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetText(LPCTSTR) override {}
};

} // namespace

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    // Replays the recorded message with its recorded parameters, so changes a handler made to its
    // own arguments do not reach the default procedure.
    const MSG& msg = thread_state().current;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

const MSG* PASCAL CWnd::GetCurrentMessage() {
    // Points at the thread's own record, not at a copy, so the contents can change while the
    // caller holds the pointer.
    return &thread_state().current;
}

// Writes `*pResult` only when the message was handled; on FALSE, WindowProc calls the default
// procedure and returns its answer instead.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT result = 0;
    BOOL handled = FALSE;
    if (message == WM_COMMAND) {
        handled = OnCommand(wParam, lParam);
        result = 1;
    } else if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // A null header or sender leaves the message unhandled. OnNotify dereferences the header
        // without a check and depends on this test.
        handled = header && header->hwndFrom && OnNotify(wParam, lParam, &result);
    } else if ((is_ctlcolor(message) || message == WM_HSCROLL || message == WM_VSCROLL) && lParam &&
               reflect(reinterpret_cast<HWND>(lParam), message, wParam, lParam, &result)) {
        // The control itself answered. A window's own scroll bars send a zero lParam, so they skip
        // reflection and use the map below, as does a message the control declined.
        handled = TRUE;
    } else {
        // The colour messages share one WM_CTLCOLOR map entry; `d` still carries the actual
        // message, so the kind of control is not lost.
        UINT key = is_ctlcolor(message) ? WM_CTLCOLOR : message;
        if (auto* entry = FindEntry(GetMessageMap(), key, 0, 0)) {
            AFX_DISPATCH d{message, wParam, lParam, 0, nullptr, &result};
            handled = entry->pfn(this, d);
        }
    }
    if (handled && pResult)
        *pResult = result;
    return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // With wParam 0x00010064 and a zero lParam, nID is 100 and nCode is 1, an accelerator; nCode
    // is then replaced by CN_COMMAND below.
    UINT nID = LOWORD(wParam);
    auto hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        // A menu item or accelerator: a command its update handler disables is not run.
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, int(CN_UPDATE_COMMAND_UI), &state, nullptr);
        // TRUE reports the disabled command as handled, so it does not go on to the default
        // procedure.
        if (!state.m_bEnabled)
            return TRUE;
        // Menu items arrive with code 0 and accelerators with 1; one common code lets the same map
        // entry serve both.
        nCode = CN_COMMAND;
    } else if (reflect(hWndCtrl, WM_COMMAND, wParam, lParam, nullptr)) {
        return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    HWND hWndCtrl = header->hwndFrom;
    if (reflect(hWndCtrl, WM_NOTIFY, 0, lParam, pResult))
        return TRUE;
    // The live window's own ID is preferred; the header's idFrom is used when the sender's handle
    // is not a window.
    UINT nID = ::IsWindow(hWndCtrl) ? UINT(::GetDlgCtrlID(hWndCtrl)) : UINT(header->idFrom);
    AFX_NOTIFY notify{pResult, header};
    // The low word holds the notification code and the high word the message: NM_CLICK (-2) is cut
    // to 0xFFFE and gives 0x004EFFFE.
    return OnCmdMsg(nID, MAKELONG(header->code, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        // The qualified call bypasses overrides of OnCmdMsg, so a reflected message is looked up
        // in this object's own map and not routed further. Reflected entries use ID 0, and
        // WM_REFLECT_BASE keeps them apart from ordinary ones.
        BOOL handled = CCmdTarget::OnCmdMsg(
            0, MAKELONG(HIWORD(wParam), WM_COMMAND + WM_REFLECT_BASE), nullptr, nullptr);
        if (handled && pResult)
            *pResult = 1;
        return handled;
    }
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        AFX_NOTIFY notify{pResult, header};
        return CCmdTarget::OnCmdMsg(0, MAKELONG(header->code, WM_NOTIFY + WM_REFLECT_BASE), &notify,
                                    nullptr);
    }
    if (is_ctlcolor(message) || message == WM_HSCROLL || message == WM_VSCROLL) {
        UINT key = WM_REFLECT_BASE + (is_ctlcolor(message) ? WM_CTLCOLOR : message);
        auto* entry = FindEntry(GetMessageMap(), key, 0, 0);
        LRESULT result = 0;
        AFX_DISPATCH d{message, wParam, lParam, 0, nullptr, &result};
        // The local result is copied out only after the handler accepts, so a refusal leaves the
        // caller's value untouched for the parent's handler.
        if (!entry || !entry->pfn(this, d))
            return FALSE;
        if (pResult)
            *pResult = result;
        return TRUE;
    }
    return FALSE;
}

BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    const MSG& msg = thread_state().current;
    // Works on the thread's current message, so it has an effect only while that is one of the
    // kinds ReflectChildNotify knows; others give FALSE.
    return reflect(hWndChild, msg.message, msg.wParam, msg.lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        CCmdUI state;
        state.m_nID = UINT(::GetDlgCtrlID(child));
        state.m_pOther = CWnd::FromHandle(child);
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                    BOOL bOnlyPerm) {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (CWnd* wnd = FromHandlePermanent(child)) {
            // The direct WindowProc call skips the window's procedure, so the message is recorded
            // here for Default() and GetCurrentMessage(), which read the thread's record.
            velm::mfc::CurrentMessage current(child, message, wParam, lParam);
            wnd->WindowProc(message, wParam, lParam);
        } else if (!bOnlyPerm) {
            ::SendMessageW(child, message, wParam, lParam);
        }
        // Goes down even where `bOnlyPerm` kept the child itself from getting the message, as
        // attached windows may lie below it.
        if (bDeep && ::GetWindow(child, GW_CHILD))
            CWnd::FromHandle(child)->SendMessageToDescendants(message, wParam, lParam, bDeep,
                                                              bOnlyPerm);
    }
}
