// Wrappers of the common controls: trackbar, up-down, progress bar, tab control, tooltips.
#pragma once

#include "commctrl.h"
#include "velm/mfc/controls.h"

// Each class declares its own Create, hiding the window's as callers expect.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

// Messages and types of the common controls the layer has not declared yet; each steps aside
// once the layer declares the same name.
#ifndef UPDOWN_CLASSW
#define UPDOWN_CLASSW u"msctls_updown32"
#endif
#ifndef PROGRESS_CLASSW
#define PROGRESS_CLASSW u"msctls_progress32"
#endif
#ifndef WC_TABCONTROLW
#define WC_TABCONTROLW u"SysTabControl32"
#endif
#ifndef TOOLTIPS_CLASSW
#define TOOLTIPS_CLASSW u"tooltips_class32"
#endif
#ifndef TBM_SETPAGESIZE
#define TBM_SETPAGESIZE (WM_USER + 21)
#endif
#ifndef TBM_GETPAGESIZE
#define TBM_GETPAGESIZE (WM_USER + 22)
#endif
#ifndef TBM_SETLINESIZE
#define TBM_SETLINESIZE (WM_USER + 23)
#endif
#ifndef UDM_SETRANGE
#define UDM_SETRANGE (WM_USER + 101)
#endif
#ifndef UDM_GETRANGE
#define UDM_GETRANGE (WM_USER + 102)
#endif
#ifndef UDM_SETPOS
#define UDM_SETPOS (WM_USER + 103)
#endif
#ifndef UDM_GETPOS
#define UDM_GETPOS (WM_USER + 104)
#endif
#ifndef UDM_SETBUDDY
#define UDM_SETBUDDY (WM_USER + 105)
#endif
#ifndef UDM_GETBUDDY
#define UDM_GETBUDDY (WM_USER + 106)
#endif
#ifndef UDM_SETRANGE32
#define UDM_SETRANGE32 (WM_USER + 111)
#endif
#ifndef UDM_GETRANGE32
#define UDM_GETRANGE32 (WM_USER + 112)
#endif
#ifndef UDM_SETPOS32
#define UDM_SETPOS32 (WM_USER + 113)
#endif
#ifndef UDM_GETPOS32
#define UDM_GETPOS32 (WM_USER + 114)
#endif
#ifndef PBM_SETRANGE
#define PBM_SETRANGE (WM_USER + 1)
#endif
#ifndef PBM_SETPOS
#define PBM_SETPOS (WM_USER + 2)
#endif
#ifndef PBM_DELTAPOS
#define PBM_DELTAPOS (WM_USER + 3)
#endif
#ifndef PBM_SETSTEP
#define PBM_SETSTEP (WM_USER + 4)
#endif
#ifndef PBM_STEPIT
#define PBM_STEPIT (WM_USER + 5)
#endif
#ifndef PBM_SETRANGE32
#define PBM_SETRANGE32 (WM_USER + 6)
#endif
#ifndef PBM_GETPOS
#define PBM_GETPOS (WM_USER + 8)
#endif
#ifndef TCM_FIRST
#define TCM_FIRST 0x1300
#endif
#ifndef TCM_GETITEMCOUNT
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#endif
#ifndef TCM_DELETEALLITEMS
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#endif
#ifndef TCM_GETCURSEL
#define TCM_GETCURSEL (TCM_FIRST + 11)
#endif
#ifndef TCM_SETCURSEL
#define TCM_SETCURSEL (TCM_FIRST + 12)
#endif
#ifndef TCM_ADJUSTRECT
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#endif
#ifndef TCM_INSERTITEMW
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#endif
#ifndef TCIF_TEXT
#define TCIF_TEXT 0x0001
#endif
#ifndef TCIF_PARAM
#define TCIF_PARAM 0x0008
#endif
#ifndef TCITEM
typedef struct tagTCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMW, *LPTCITEMW;
#endif
#ifndef TTM_ACTIVATE
#define TTM_ACTIVATE (WM_USER + 1)
#endif
#ifndef TTM_ADDTOOLW
#define TTM_ADDTOOLW (WM_USER + 50)
#endif
#ifndef TTM_DELTOOLW
#define TTM_DELTOOLW (WM_USER + 51)
#endif
#ifndef TTM_RELAYEVENT
#define TTM_RELAYEVENT (WM_USER + 7)
#endif
#ifndef TTM_UPDATETIPTEXTW
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#endif
#ifndef TTF_IDISHWND
#define TTF_IDISHWND 0x0001
#endif
#ifndef TTF_SUBCLASS
#define TTF_SUBCLASS 0x0010
#endif
#ifndef LPSTR_TEXTCALLBACKW
#define LPSTR_TEXTCALLBACKW ((LPWSTR)(LONG_PTR)-1)
#endif
#ifndef TOOLINFO
typedef struct tagTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
} TTTOOLINFOW, TOOLINFOW, *LPTOOLINFOW;
#endif

class VELM_API CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetPos() const { return int(SendMessage(TBM_GETPOS)); }
    void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
    int GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX)); }
    void GetRange(int& nMin, int& nMax) const { nMin = GetRangeMin(), nMax = GetRangeMax(); }
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) {
        SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
        SendMessage(TBM_SETRANGEMAX, bRedraw, nMax);
    }
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE) {
        SendMessage(TBM_SETRANGEMIN, bRedraw, nMin);
    }
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE) {
        SendMessage(TBM_SETRANGEMAX, bRedraw, nMax);
    }
    void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, WPARAM(nFreq)); }
    int SetPageSize(int nSize) { return int(SendMessage(TBM_SETPAGESIZE, 0, nSize)); }
    int SetLineSize(int nSize) { return int(SendMessage(TBM_SETLINESIZE, 0, nSize)); }
};

class VELM_API CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    CWnd* SetBuddy(CWnd* pWndBuddy) {
        return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(
            UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->m_hWnd : nullptr))));
    }
    CWnd* GetBuddy() const {
        return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)));
    }
    void SetRange(short nLower, short nUpper) {
        SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower));
    }
    void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, WPARAM(nLower), nUpper); }
    void GetRange32(int& nLower, int& nUpper) const {
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower),
                    reinterpret_cast<LPARAM>(&nUpper));
    }
    int SetPos(int nPos) {
        return int(short(LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0)))));
    }
    int GetPos() const { return int(SendMessage(UDM_GETPOS)); }
    int SetPos32(int nPos) { return int(SendMessage(UDM_SETPOS32, 0, nPos)); }
    // lpbError (optional) gets whether the buddy's text was not a valid position.
    int GetPos32(LPBOOL lpbError = nullptr) const {
        return int(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(lpbError)));
    }
};

class VELM_API CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange(short nLower, short nUpper) {
        SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
    }
    void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, WPARAM(nLower), nUpper); }
    int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
    int SetPos(int nPos) { return int(SendMessage(PBM_SETPOS, WPARAM(nPos))); }
    int OffsetPos(int nPos) { return int(SendMessage(PBM_DELTAPOS, WPARAM(nPos))); }
    int SetStep(int nStep) { return int(SendMessage(PBM_SETSTEP, WPARAM(nStep))); }
    int StepIt() { return int(SendMessage(PBM_STEPIT)); }
};

class VELM_API CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    LONG InsertItem(int nItem, TCITEMW* pTabCtrlItem) {
        return LONG(
            SendMessage(TCM_INSERTITEMW, WPARAM(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    int GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
    int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
    int SetCurSel(int nItem) { return int(SendMessage(TCM_SETCURSEL, WPARAM(nItem))); }
    BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
    // bLarger FALSE: the display area inside the window rectangle lpRect.
    void AdjustRect(BOOL bLarger, LPRECT lpRect) {
        SendMessage(TCM_ADJUSTRECT, bLarger, reinterpret_cast<LPARAM>(lpRect));
    }
};

class VELM_API CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // A tool for the whole of pWnd; lpszText may be LPSTR_TEXTCALLBACKW.
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACKW, LPCRECT lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
    void RelayEvent(LPMSG lpMsg) {
        SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg));
    }
};

#pragma GCC diagnostic pop
