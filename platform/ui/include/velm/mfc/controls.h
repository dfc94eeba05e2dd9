// Wrappers of the standard controls: each call is the control's message.
#pragma once

#include "velm/mfc/wnd.h"

// Each class declares its own Create, hiding the window's as callers expect.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class VELM_API CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // The default id suits labels that are never looked up by id, so several can share it.
    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID = 0xffff);
    // Returns the bitmap shown before, or null if there was none; the caller needs that handle to
    // release the old image. The control must have the SS_BITMAP style to display it.
    HBITMAP SetBitmap(HBITMAP hBitmap) {
        return reinterpret_cast<HBITMAP>(
            SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
    }
    HBITMAP GetBitmap() const {
        return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
    }
};

class VELM_API CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, WPARAM(nCheck)); }
    // A set of bits: the check state is in the lowest two, with pushed and focus flags above them.
    // Use GetCheck when only the check state is wanted.
    UINT GetState() const { return UINT(SendMessage(BM_GETSTATE)); }
    // The low 16 bits of a window style belong to the control class and the high ones to the
    // window itself, so the mask leaves just the button's part: 0x50010003 gives 0x0003.
    UINT GetButtonStyle() const { return UINT(GetStyle() & 0xFFFF); }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) {
        SendMessage(BM_SETSTYLE, nStyle, bRedraw);
    }
};

class VELM_API CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void GetSel(int& nStartChar, int& nEndChar) const;
    // Start is in the low word and end in the high word, so characters 2 to 5 give 0x00050002.
    // Positions above 65535 do not fit; the overload with two references avoids the packing for
    // its callers.
    DWORD GetSel() const { return DWORD(SendMessage(EM_GETSEL)); }
    // SetSel(0, -1) selects the whole text, and a start of -1 removes the selection.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
        (void)bNoScroll;
        SendMessage(EM_SETSEL, WPARAM(nStartChar), LPARAM(nEndChar));
    }
    // With nothing selected the text is inserted at the caret. The default bCanUndo of FALSE means
    // the user cannot undo the replacement.
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) {
        SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
    }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, bReadOnly)); }
    // The limit applies to what the user enters; text already present or set by the program is not
    // cut. Zero means the control's own maximum, not an empty field.
    void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, WPARAM(nChars)); }
    UINT GetLimitText() const { return UINT(SendMessage(EM_GETLIMITTEXT)); }
};

class VELM_API CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // With CBS_SORT the item may land anywhere, so use the returned index, not GetCount() - 1, for
    // a following SetItemData. A negative result means failure.
    int AddString(LPCTSTR lpszString) {
        return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
    }
    // An index of -1 appends. The item stays at the given place even in a sorted list.
    int InsertString(int nIndex, LPCTSTR lpszString) {
        return int(
            SendMessage(CB_INSERTSTRING, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpszString)));
    }
    int DeleteString(UINT nIndex) { return int(SendMessage(CB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
    // Passing -1 clears the selection and also returns -1, so that result is not a failure then.
    // The parent gets no CBN_SELCHANGE, so update dependent state by hand.
    int SetCurSel(int nSelect) { return int(SendMessage(CB_SETCURSEL, WPARAM(nSelect))); }
    int GetLBTextLen(int nIndex) const { return int(SendMessage(CB_GETLBTEXTLEN, WPARAM(nIndex))); }
    // The control copies without knowing the buffer's size: lpszText must have room for
    // GetLBTextLen(nIndex) + 1 characters, the extra one for the terminator.
    int GetLBText(int nIndex, LPTSTR lpszText) const {
        return int(SendMessage(CB_GETLBTEXT, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpszText)));
    }
    void GetLBText(int nIndex, CString& rString) const;
    // A bad index yields -1 converted to DWORD_PTR, which looks the same as a stored value of -1.
    DWORD_PTR GetItemData(int nIndex) const {
        return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(nIndex)));
    }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) {
        return int(SendMessage(CB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData)));
    }
    // The search begins after nIndexStart and wraps round to the top, so -1 covers the list from
    // its first item. Case is ignored.
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
        return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(nIndexStart),
                               reinterpret_cast<LPARAM>(lpszFind)));
    }
    int SelectString(int nStartAfter, LPCTSTR lpszString) {
        return int(SendMessage(CB_SELECTSTRING, WPARAM(nStartAfter),
                               reinterpret_cast<LPARAM>(lpszString)));
    }
};

class VELM_API CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // As in the combo box, sorting can place the item anywhere, so keep the returned index.
    int AddString(LPCTSTR lpszItem) {
        return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)));
    }
    int InsertString(int nIndex, LPCTSTR lpszItem) {
        return int(
            SendMessage(LB_INSERTSTRING, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpszItem)));
    }
    int DeleteString(UINT nIndex) { return int(SendMessage(LB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
    // For single-selection lists. Passing -1 clears the selection and returns LB_ERR even though
    // it worked.
    int SetCurSel(int nSelect) { return int(SendMessage(LB_SETCURSEL, WPARAM(nSelect))); }
    // The count excludes the terminator, so a buffer needs one character more.
    int GetTextLen(int nIndex) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(nIndex))); }
    void GetText(int nIndex, CString& rString) const;
    DWORD_PTR GetItemData(int nIndex) const {
        return DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(nIndex)));
    }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) {
        return int(SendMessage(LB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData)));
    }
};

class VELM_API CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    int GetScrollPos() const { return int(SendMessage(SBM_GETPOS)); }
    // Returns the previous position. The message goes to the scroll bar control itself, not to a
    // window's built-in bars.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) {
        return int(SendMessage(SBM_SETPOS, WPARAM(nPos), bRedraw));
    }
};

#pragma GCC diagnostic pop
