// CFrameWnd and CMiniFrameWnd: creation with a pane, layout of bars and pane, command routing.
#include "velm/mfc/frame.h"
#include "velm/mfc/menu.h"

#include "afxres.h"
#include "commctrl.h"

#include <algorithm>
#include <utility>

// Implements a frame window that holds a view, control bars, a menu and accelerators. LoadFrame
// loads the resources and calls Create; OnCreate then makes the view from the creation context and
// lays out the children. Bars take strips from the client area and the pane gets the rest, again
// after each resize or bar toggle. Commands go to the active view, the frame and the application
// in turn, and menu prompts reach the status bar through WM_SETMESSAGESTRING.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {

// A bar is shown by its own style, whether or not its frame is visible yet.
bool bar_shown(const CWnd* bar) {
    // IsWindowVisible also depends on the parents, so it would leave every bar out of a layout
    // done before the frame is shown.
    return bar->GetStyle() & WS_VISIBLE;
}

} // namespace

// The bar commands use the same ids as the bar windows, so one handler pair serves both bars. The
// _EX entries let a handler return FALSE to pass the command on.
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_SETFOCUS()
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_WM_INITMENUPOPUP()
ON_WM_MENUSELECT()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() {
    if (m_hAccelTable)
        ::DestroyAcceleratorTable(m_hAccelTable);
    // The system destroys a menu along with the window it is attached to, so the handle may
    // already be dead; IsMenu keeps this to a menu that still exists.
    if (m_hMenuDefault && ::IsMenu(m_hMenuDefault))
        ::DestroyMenu(m_hMenuDefault);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // A registered default class is used only when neither the caller nor a derived class named
    // one.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    if (cs.style & FWS_ADDTOTITLE)
        cs.style |= FWS_PREFIXTITLE;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle,
                       CCreateContext* pContext) {
    m_strTitle = lpszWindowName;
    // rectDefault leaves the place and the size to the system.
    int width = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
    // Only the left edge is tested for the marker. rectDefault has zero right and bottom edges, so
    // subtracting would not give a usable size.
    int height = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
    HMENU menu = m_hMenuDefault;
    // A menu already loaded by LoadFrame takes precedence over lpszMenuName. A child frame gets no
    // menu below, because for child windows that parameter is the control id.
    if (!menu && lpszMenuName)
        menu = m_hMenuDefault = ::LoadMenuW(AfxGetResourceHandle(), lpszMenuName);
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, width,
                    height, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    (dwStyle & WS_CHILD) ? nullptr : menu, pContext);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    // The title is the first line of string nIDResource, else the application's name.
    CString title;
    if (title.LoadString(nIDResource)) {
        if (int end = title.Find(u'\n'); end >= 0)
            title = title.Left(end);
    } else {
        title = AfxGetAppName();
    }
    // Loaded before Create, which picks up m_hMenuDefault; that is why no menu name is passed on.
    // Either handle may be null if the resource does not exist, and the frame then works without
    // it.
    m_hMenuDefault = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
    m_hAccelTable = ::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
    return Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    // Accelerators come before the base class handling; a match is sent to this frame as a command
    // and the key message goes no further.
    if (m_hAccelTable && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
        ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
    // The system menu is left to Windows.
    if (bSysMenu || !pPopupMenu)
        return;
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (UINT i = 0; i < state.m_nIndexMax; ++i) {
        // Index and id are set afresh for each item because the same state object serves the whole
        // menu.
        state.m_nIndex = i;
        state.m_nID = pPopupMenu->GetMenuItemID(int(i));
        if (state.m_nID == 0 || state.m_nID == UINT(-1))
            continue; // separators and submenus
        state.DoUpdate(this, m_bAutoMenuEnable);
    }
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    // Returning -1 from this handler makes the system abandon the window's creation.
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // This is the pContext given to Create, carried through the creation parameters; it may be
    // null.
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, context))
        return -1;
    RecalcLayout();
    PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE); // once the bars exist
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    // A frame without a view class is valid and simply gets no pane; only a view that was asked
    // for and could not be made counts as failure.
    return !pContext || !pContext->m_pNewViewClass || CreateView(pContext) != nullptr;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    // The caller must have checked that the context names a class, as OnCreateClient does.
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    if (!object)
        return nullptr;
    if (!object->IsKindOf(RUNTIME_CLASS(CWnd))) {
        delete object;
        return nullptr;
    }
    // The view is created with an empty rectangle and gets its real place from RecalcLayout.
    auto* view = static_cast<CWnd*>(object);
    // A failed creation deletes a view through PostNcDestroy; a plain window is deleted here.
    if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID,
                      pContext)) {
        if (!view->IsKindOf(RUNTIME_CLASS(CView)))
            delete view;
        return nullptr;
    }
    return view;
}

CView* CFrameWnd::GetActiveView() const {
    // An explicitly set view wins. Otherwise the first pane is used if it is a CView, so routing
    // works before SetActiveView is called; a pane of another window class gives null.
    if (m_pViewActive)
        return m_pViewActive;
    CWnd* pane = FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST));
    return pane && pane->IsKindOf(RUNTIME_CLASS(CView)) ? static_cast<CView*>(pane) : nullptr;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL) {
    m_pViewActive = pViewNew;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
    // The active view is settled before the update message goes out, so handlers running during it
    // already find one.
    if (!m_pViewActive)
        SetActiveView(GetActiveView());
    // Sent before the frame is shown, so views have their initial content when they first paint.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (bMakeVisible) {
        ShowWindow(SW_SHOW);
        UpdateWindow();
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The first receiver that handles the command ends the search, so a view can override the
    // frame, and the frame the application.
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Children are visited in z-order, and each shown bar shrinks the remaining rectangle for those
// after it. With a client area of 800 by 600, a top bar 28 high and a bottom bar 20 high, the pane
// ends up at y 28 with a height of 552. A hidden bar takes no space.
void CFrameWnd::RecalcLayout(BOOL) {
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(client);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Only children with a lasting C++ object can be bars; others are skipped without creating
        // temporary wrappers.
        CWnd* wnd = FromHandlePermanent(child);
        if (!wnd || !wnd->IsKindOf(RUNTIME_CLASS(CControlBar)) || !bar_shown(wnd))
            continue;
        auto* bar = static_cast<CControlBar*>(wnd);
        CSize size = bar->CalcFixedLayout(TRUE, TRUE);
        // Bars aligned to neither top nor bottom are left where they are and reserve no space.
        if (bar->m_dwStyle & CBRS_ALIGN_BOTTOM) {
            bar->MoveWindow(client.left, client.bottom - size.cy, client.Width(), size.cy);
            client.bottom -= size.cy;
        } else if (bar->m_dwStyle & CBRS_ALIGN_TOP) {
            bar->MoveWindow(client.left, client.top, client.Width(), size.cy);
            client.top += size.cy;
        }
    }
    // The pane comes last because it takes whatever the bars left.
    if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
        ::MoveWindow(pane, client.left, client.top, client.Width(), client.Height(), TRUE);
}

void CFrameWnd::OnSize(UINT nType, int, int) {
    Default();
    // A minimized frame has no useful client area, so the children keep their last layout.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnClose() {
    DestroyWindow();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
    // Keyboard input belongs to the view, so the frame passes the focus on whenever it has one
    // with a window.
    if (CView* view = GetActiveView(); view && view->m_hWnd)
        view->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
    CWnd* wnd = GetDescendantWindow(int(nID), TRUE);
    return wnd && wnd->IsKindOf(RUNTIME_CLASS(CControlBar)) ? static_cast<CControlBar*>(wnd)
                                                            : nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
    if (!pBar || !pBar->m_hWnd)
        return;
    // SW_SHOWNA shows the bar without activating it, so the user's current window stays active;
    // the layout then reclaims or reserves its strip.
    pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    RecalcLayout();
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
    CControlBar* bar = GetControlBar(nID);
    // FALSE leaves the command unhandled, so routing can go on to another receiver.
    if (!bar)
        return FALSE;
    ShowControlBar(bar, !bar_shown(bar), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    // The check mark follows the bar's own style, the same state that OnBarCheck flips. With no
    // such bar, another handler gets its turn.
    if (CControlBar* bar = GetControlBar(pCmdUI->m_nID))
        pCmdUI->SetCheck(bar_shown(bar));
    else
        pCmdUI->ContinueRouting();
}

namespace {

// Part `index` of a command's string: 0 the prompt, 1 the tooltip; empty when there is none.
CString string_part(UINT nID, int index) {
    CString full;
    if (nID == 0 || !full.LoadString(nID))
        return CString();
    // Command strings have the form "prompt\ntip": "Save the document\nSave" gives the first
    // sentence for part 0 and "Save" for part 1. Without a newline the whole text is the prompt
    // and the tip is empty.
    int newline = full.Find(u'\n');
    if (index == 0)
        return newline < 0 ? full : full.Left(newline);
    return newline < 0 ? CString() : full.Mid(newline + 1);
}

} // namespace

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
    rMessage = string_part(nID, 0);
}

CWnd* CFrameWnd::GetMessageBar() {
    return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE);
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
    // Sent, not posted, so the text pointer only has to stay valid during this call.
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID) {
    SendMessage(WM_SETMESSAGESTRING, nID);
}

// Text in lParam takes precedence over the string id in wParam, and with both zero the bar is
// cleared. The id is recorded even when there is no status bar, and the previous one is returned;
// a direct text therefore records id 0.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    UINT last = std::exchange(m_nIDLastMessage, UINT(wParam));
    CWnd* bar = GetMessageBar();
    if (!bar)
        return last;
    CString text;
    if (lParam)
        text = reinterpret_cast<LPCTSTR>(lParam);
    else if (wParam)
        GetMessageString(UINT(wParam), text);
    bar->SetWindowText(text);
    return last;
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
    // Flags of 0xFFFF with a null menu are the system's signal that the menu was closed, so the
    // idle prompt returns. For a submenu nItemID is a position, not a command id, and must not be
    // looked up as a string.
    if (nFlags == 0xFFFF && !hSysMenu) // the menu closed
        SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    else if (nFlags & (MF_POPUP | MF_SEPARATOR))
        SendMessage(WM_SETMESSAGESTRING, 0); // a submenu has no prompt
    else
        SendMessage(WM_SETMESSAGESTRING, nItemID);
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
    UINT_PTR id = pNMHDR->idFrom;
    // A tool that is a whole window reports its handle in idFrom, so the control id has to be
    // fetched before the string can be looked up.
    if (info->uFlags & TTF_IDISHWND)
        id = UINT_PTR(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    CString tip = string_part(UINT(id), 1);
    // One place in the fixed buffer is kept for the NUL, so a longer tip is cut to fit.
    size_t length = std::min<size_t>(size_t(tip.GetLength()), std::size(info->szText) - 1);
    std::copy_n(tip.GetString(), length, info->szText);
    info->szText[length] = 0;
    // The tip is a local string that ends with this call, so the pointer refers to the copy inside
    // the notification structure.
    info->lpszText = info->szText;
    if (pResult)
        *pResult = 0;
    return TRUE;
}

namespace {

// Translates the two thick-frame flags to the real WS_THICKFRAME, then strips the MFS_ flags
// listed below, which are meant for the framework and not for window creation.
DWORD mini_frame_style(DWORD style) {
    if (style & (MFS_THICKFRAME | MFS_4THICKFRAME))
        style |= WS_THICKFRAME;
    return style & ~DWORD(MFS_SYNCACTIVE | MFS_4THICKFRAME | MFS_THICKFRAME | MFS_MOVEFRAME |
                          MFS_BLOCKSYSMENU);
}

} // namespace

BOOL CMiniFrameWnd::Create(LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle,
                           const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateEx(0, lpClassName, lpWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CMiniFrameWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName,
                             DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    m_strTitle = lpWindowName;
    DWORD style = mini_frame_style(dwStyle);
    // The system reads this parameter as an id for a child window but as a menu handle otherwise,
    // so nID is dropped for a popup.
    HMENU id = (style & WS_CHILD) ? reinterpret_cast<HMENU>(UINT_PTR(nID)) : nullptr;
    // The rectangle's edges become a position and a size. The tool window style gives the narrow
    // caption and keeps the window off the taskbar.
    return CWnd::CreateEx(dwExStyle | WS_EX_TOOLWINDOW, lpClassName, lpWindowName, style, rect.left,
                          rect.top, rect.right - rect.left, rect.bottom - rect.top,
                          pParentWnd ? pParentWnd->m_hWnd : nullptr, id);
}
