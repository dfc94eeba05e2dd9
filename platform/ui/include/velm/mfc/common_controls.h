// Wrappers of the common controls: trackbar, up-down, progress bar, tab control, tooltips.
#pragma once

#include "commctrl.h"
#include "velm/mfc/controls.h"

// Each class declares its own Create, hiding the window's as callers expect.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class VELM_API CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetPos() const { return int(SendMessage(TBM_GETPOS)); }
    // The TRUE asks the trackbar to repaint, so the thumb moves on screen along with the stored
    // position.
    void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
    int GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX)); }
    void GetRange(int& nMin, int& nMax) const { nMin = GetRangeMin(), nMax = GetRangeMax(); }
    // The lower end goes out with redraw off and only the upper one carries bRedraw, so the
    // control repaints at most once, when both ends are in place. SetRange(0, 50, TRUE) sends 0
    // with FALSE, then 50 with TRUE.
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
    // The size travels in lParam, with wParam unused; the result is the previous page size, which
    // a caller can keep to restore later.
    int SetPageSize(int nSize) { return int(SendMessage(TBM_SETPAGESIZE, 0, nSize)); }
    int SetLineSize(int nSize) { return int(SendMessage(TBM_SETLINESIZE, 0, nSize)); }
};

class VELM_API CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // A null pWndBuddy is sent as a null handle instead of being dereferenced. The control answers
    // with its previous buddy's handle, which FromHandle turns into a window object.
    CWnd* SetBuddy(CWnd* pWndBuddy) {
        return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(
            UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->m_hWnd : nullptr))));
    }
    CWnd* GetBuddy() const {
        return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)));
    }
    // The up-down message wants the upper limit in the low word and the lower in the high word,
    // the reverse of the progress bar's: SetRange(1, 10) sends 0x0001000A. Swapping the arguments
    // would reverse the direction of the arrows.
    void SetRange(short nLower, short nUpper) {
        SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower));
    }
    // Each limit has a parameter of its own here, so ranges too wide for the 16-bit halves of
    // SetRange need this call.
    void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, WPARAM(nLower), nUpper); }
    // The control writes both limits through the addresses passed; SendMessage returns only after
    // that, so the references are filled when this call ends.
    void GetRange32(int& nLower, int& nUpper) const {
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower),
                    reinterpret_cast<LPARAM>(&nUpper));
    }
    // Both directions are 16-bit. The old position comes back in the low word, and the cast to
    // short restores its sign: 0xFFFB becomes -5, not 65531. An nPos of 70000 would be cut to
    // 4464, so large positions need SetPos32.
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
    // Here the lower limit is the low word, unlike the up-down control: SetRange(0, 100) sends
    // 0x00640000.
    void SetRange(short nLower, short nUpper) {
        SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
    }
    void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, WPARAM(nLower), nUpper); }
    int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
    int SetPos(int nPos) { return int(SendMessage(PBM_SETPOS, WPARAM(nPos))); }
    // Moves relative to the current position and returns the position before the move, as SetPos
    // does.
    int OffsetPos(int nPos) { return int(SendMessage(PBM_DELTAPOS, WPARAM(nPos))); }
    int SetStep(int nStep) { return int(SendMessage(PBM_SETSTEP, WPARAM(nStep))); }
    // Advances by the increment last given to SetStep, so set that first if the control's default
    // does not suit. The result is the position before the step.
    int StepIt() { return int(SendMessage(PBM_STEPIT)); }
};

class VELM_API CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    // The structure's mask must name the fields that are filled in, as the control ignores the
    // others. The result is the new tab's index, or -1 on failure.
    LONG InsertItem(int nItem, TCITEMW* pTabCtrlItem) {
        return LONG(
            SendMessage(TCM_INSERTITEMW, WPARAM(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    int GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
    int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
    // Returns the previously selected index, or -1 if there was none. The control sends no
    // TCN_SELCHANGE for a selection made by message, so the caller must switch the visible page
    // itself.
    int SetCurSel(int nItem) { return int(SendMessage(TCM_SETCURSEL, WPARAM(nItem))); }
    BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
    // bLarger FALSE: the display area inside the window rectangle lpRect.
    void AdjustRect(BOOL bLarger, LPRECT lpRect) {
        // The rectangle is both input and output, so pass a copy if the original is still needed.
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
    // pWnd and nIDTool together name the tool, so pass the same pair that was given to AddTool;
    // both calls default the id to 0.
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
    // A tool without TTF_SUBCLASS learns of the mouse only through messages relayed here, so relay
    // them before they are dispatched.
    void RelayEvent(LPMSG lpMsg) {
        SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg));
    }
};

#pragma GCC diagnostic pop
