// Frame windows, control bars and views: a frame lays out its bars and its pane
// (AFX_IDW_PANE_FIRST) and offers commands to its active view before itself and the application.
#pragma once

#include "velm/mfc/app.h"

// Each class declares its own Create, hiding the window's as callers expect.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class CView;
class CControlBar;
class CDocument;

// Frame styles (kept in the low word, which frame windows leave unused).
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

// Mini-frame styles.
#define MFS_SYNCACTIVE 0x00000100L
#define MFS_4THICKFRAME 0x00000200L
#define MFS_THICKFRAME 0x00000400L
#define MFS_MOVEFRAME 0x00000800L
#define MFS_BLOCKSYSMENU 0x00001000L

#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

// What a frame creates its pane from.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class VELM_API CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    static const CRect rectDefault; // placed and sized by the system

    CFrameWnd() = default;
    ~CFrameWnd() override;

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr,
                LPCTSTR lpszMenuName = nullptr, DWORD dwExStyle = 0,
                CCreateContext* pContext = nullptr);
    // Creates the frame with the menu and accelerators of resource nIDResource, titled by its
    // string.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    // The view commands go to first: the one made active, else the pane AFX_IDW_PANE_FIRST.
    CView* GetActiveView() const;
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    // Sends WM_INITIALUPDATE to the frame's views and shows the frame when asked.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

    // Top bars, bottom bars, then the pane in what is left of the client area.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    CControlBar* GetControlBar(UINT nID);
    void EnableDocking(DWORD) {}
    void DockControlBar(CControlBar*, UINT = 0, LPCRECT = nullptr) {}

    // The status bar's message pane (the pane of ID_SEPARATOR): a text, or the prompt of
    // command nID, the part of its string before the newline (the part after it is its tooltip).
    // The idle text is the prompt of AFX_IDS_IDLEMESSAGE; a new frame shows it once created.
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    CWnd* GetMessageBar();
    virtual void GetMessageString(UINT nID, CString& rMessage) const;

    CString m_strTitle;
    BOOL m_bAutoMenuEnable = TRUE;
    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;

    // Accelerators of the frame's table become commands.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    // Frames are made with new and delete themselves.
    void PostNcDestroy() override { delete this; }
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg BOOL OnBarCheck(UINT nID);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    // Update-UI for each item of a menu about to open: items without a handler are disabled
    // while m_bAutoMenuEnable is set.
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    // The highlighted item's prompt while a menu is open; the idle text once it closes.
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    // A tooltip asks for a tool's text: the part of its command's string after the newline.
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

    CView* m_pViewActive = nullptr;
    UINT m_nIDLastMessage = 0; // the string id shown in the message pane, 0 for a text
    DECLARE_MESSAGE_MAP()
};

// A small tool-window frame (MFS_THICKFRAME gives it a sizing border).
class VELM_API CMiniFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniFrameWnd)
public:
    BOOL Create(LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd = nullptr, UINT nID = 0);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd = nullptr, UINT nID = 0);
};

// Control-bar styles.
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_SIZE_DYNAMIC 0x0040L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define CBRS_NOALIGN 0x00000000L

// A bar a frame lays out along one of its edges; it keeps its items' state with update-UI
// while the thread is idle and hands its commands to its owner.
class VELM_API CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    DWORD m_dwStyle = 0; // CBRS_ styles

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    void EnableDocking(DWORD) {}
    // The bar's thickness across its edge.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // Applies update-UI of pTarget's route to the bar's items.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CPrintInfo;

// A frame's pane: draws through OnDraw and is told of changes through OnUpdate. Views are made
// with new and delete themselves; a view held by value overrides PostNcDestroy.
class VELM_API CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnInitialUpdate();
    // The default invalidates the whole view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
    CDocument* GetDocument() const { return nullptr; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    void PostNcDestroy() override { delete this; }
    afx_msg void OnPaint();
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// A view larger than its window, scrolled in device pixels. Sizes and positions are 32-bit:
// totals beyond 32767 scroll as any other. The window shows the scroll bars its size needs.
class VELM_API CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    static const SIZE sizeDefault;

    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CPoint GetScrollPosition() const { return m_pos; }
    CPoint GetDeviceScrollPosition() const { return m_pos; }
    void ScrollToPosition(POINT pt);
    CSize GetTotalSize() const { return m_totalLog; }
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
    // The greatest scroll position on each axis for the current client size.
    CPoint GetScrollLimit() const;
    void FillOutsideRect(CDC* pDC, CBrush* pBrush);

    // Moves the viewport origin by the scroll position.
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    // nScrollCode: MAKEWORD(horizontal code, vertical code), 0xFF for no change on an axis.
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    // Shows the bars the total size needs and sets their ranges, pages and positions.
    void UpdateBars();
    // The 32-bit position of a dragged thumb for the message's 16-bit one.
    UINT ThumbPosition(int nBar, UINT nSBCode, UINT nPos) const;

    int m_nMapMode = 0;
    bool m_bInsideUpdate = false;
    CSize m_totalLog, m_pageDev, m_lineDev;
    CPoint m_pos;
    DECLARE_MESSAGE_MAP()
};

#pragma GCC diagnostic pop
