// CCmdTarget and message maps: tables that route window messages, commands, control
// notifications and update-UI requests to member functions.
#pragma once

#include "velm/mfc/object.h"

class CCmdTarget;
class CCmdUI;

// Command codes of OnCmdMsg besides control notification codes.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
// Reflected messages: the parent hands a control's notification back to the control.
#define WM_REFLECT_BASE 0xBC00

// What a map entry's thunk gets: the message and, for commands and notifications, the id and
// the CCmdUI or NMHDR.
struct AFX_DISPATCH {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;
    void* pExtra;
    LRESULT* pResult;
};

// Calls the handler; FALSE when an _EX handler declined the message.
typedef BOOL (*AFX_THUNK)(CCmdTarget* target, const AFX_DISPATCH& d);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // WM_COMMAND, WM_NOTIFY, a reflected message or the window message
    UINT nCode;    // control or notification code, CN_COMMAND, CN_UPDATE_COMMAND_UI
    UINT nID;
    UINT nLastID;
    AFX_THUNK pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// OnCmdMsg's pExtra for WM_NOTIFY.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Filled by OnCmdMsg instead of calling: the target that would handle the command.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

class VELM_API CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Routes a command (nCode CN_COMMAND or a control code), an update-UI request
    // (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) or a notification (nCode MAKELONG(code,
    // WM_NOTIFY), pExtra an AFX_NOTIFY) through this object's map: TRUE when handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry of the map chain for (nMessage, nCode, nID), or null.
    static const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT nMessage, UINT nCode,
                                             UINT nID);
    // Runs the entry for a command-type message; FALSE when there is none or it declined.
    BOOL DispatchCmd(UINT nMessage, UINT nCode, UINT nID, void* pExtra, LRESULT* pResult,
                     AFX_CMDHANDLERINFO* pHandlerInfo);
    friend class CWnd;
};

// The state of a user-interface item for one command, set by update-UI handlers. The base
// records what was asked; menus, toolbars and status bars apply it.
class VELM_API CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    class CMenu* m_pMenu = nullptr;
    class CMenu* m_pSubMenu = nullptr;
    class CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks pTarget's route; when no update handler answers and bDisableIfNoHandler, an item
    // whose command nobody handles is disabled. TRUE when an update handler answered.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);
};

// Message-map declarations.
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                                           \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                                       \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr }                                                                        \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

// An entry whose thunk runs `body` with `self` the target as ThisClass and `d` the dispatch.
#define VELM_MSG_ENTRY(msg, code, id, last, body)                                                  \
    {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(last),                                          \
     [](CCmdTarget* target, const AFX_DISPATCH& d) -> BOOL {                                       \
         [[maybe_unused]] ThisClass* self = static_cast<ThisClass*>(target);                       \
         (void)d;                                                                                  \
         body                                                                                      \
     }},

// Commands and update-UI.
#define ON_COMMAND(id, memberFxn)                                                                  \
    VELM_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, self->memberFxn(); return TRUE;)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    VELM_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, self->memberFxn(d.nID); return TRUE;)
#define ON_COMMAND_EX(id, memberFxn)                                                               \
    VELM_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, return self->memberFxn(d.nID);)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                        \
    VELM_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id,                                       \
                   self->memberFxn(static_cast<CCmdUI*>(d.pExtra));                                \
                   return TRUE;)
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                          \
    VELM_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast,                                   \
                   self->memberFxn(static_cast<CCmdUI*>(d.pExtra));                                \
                   return TRUE;)

// Control notifications sent to the parent as WM_COMMAND.
#define ON_CONTROL(code, id, memberFxn)                                                            \
    VELM_MSG_ENTRY(WM_COMMAND, code, id, id, self->memberFxn(); return TRUE;)
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                                              \
    VELM_MSG_ENTRY(WM_COMMAND, code, id, idLast, self->memberFxn(d.nID); return TRUE;)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)

// A control's own notifications handed back to it by its parent; the parent's entries for the
// same notification are not run, except when an _EX handler returns FALSE.
#define ON_CONTROL_REFLECT(code, memberFxn)                                                        \
    VELM_MSG_ENTRY(WM_COMMAND + WM_REFLECT_BASE, code, 0, 0, self->memberFxn(); return TRUE;)
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                                     \
    VELM_MSG_ENTRY(WM_COMMAND + WM_REFLECT_BASE, code, 0, 0, return self->memberFxn();)
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                         \
    VELM_MSG_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, code, 0, 0,                                        \
                   self->memberFxn(static_cast<AFX_NOTIFY*>(d.pExtra)->pNMHDR,                     \
                                   static_cast<AFX_NOTIFY*>(d.pExtra)->pResult);                   \
                   return TRUE;)

// WM_NOTIFY.
#define ON_NOTIFY(code, id, memberFxn)                                                             \
    VELM_MSG_ENTRY(WM_NOTIFY, code, id, id,                                                        \
                   self->memberFxn(static_cast<AFX_NOTIFY*>(d.pExtra)->pNMHDR,                     \
                                   static_cast<AFX_NOTIFY*>(d.pExtra)->pResult);                   \
                   return TRUE;)
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                               \
    VELM_MSG_ENTRY(WM_NOTIFY, code, id, idLast,                                                    \
                   self->memberFxn(d.nID, static_cast<AFX_NOTIFY*>(d.pExtra)->pNMHDR,              \
                                   static_cast<AFX_NOTIFY*>(d.pExtra)->pResult);                   \
                   return TRUE;)
#define ON_NOTIFY_EX(code, id, memberFxn)                                                          \
    VELM_MSG_ENTRY(WM_NOTIFY, code, id, id,                                                        \
                   return self->memberFxn(d.nID, static_cast<AFX_NOTIFY*>(d.pExtra)->pNMHDR,       \
                                          static_cast<AFX_NOTIFY*>(d.pExtra)->pResult);)

#define ON_NOTIFY_EX_RANGE(code, id, idLast, memberFxn)                                            \
    VELM_MSG_ENTRY(WM_NOTIFY, code, id, idLast,                                                    \
                   return self->memberFxn(d.nID, static_cast<AFX_NOTIFY*>(d.pExtra)->pNMHDR,       \
                                          static_cast<AFX_NOTIFY*>(d.pExtra)->pResult);)

// Any message to a handler LRESULT f(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                             \
    VELM_MSG_ENTRY(message, 0, 0, 0, *d.pResult = self->memberFxn(d.wParam, d.lParam); return TRUE;)

#include "velm/mfc/wm_entries.h"
