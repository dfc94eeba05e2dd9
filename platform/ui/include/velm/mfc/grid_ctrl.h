// CGridCtrl: a grid of cells that the window draws itself. In virtual mode it holds no cell data
// and asks a callback for every cell it draws, measures or shows a tooltip for. Fixed rows and
// columns stay in place as headers; the other cells scroll with 32-bit positions, so grids far
// wider or taller than 32767 pixels scroll as any other. A click selects a cell, a drag a block.
#pragma once

#include "velm/mfc/wnd.h"

#include <memory>
#include <vector>

// The window class of grids made from dialog templates.
#define GRIDCTRL_CLASSNAME u"MFCGridCtrl"

// WM_NOTIFY code sent to the parent when a scroll ends (bar released, wheel, keys): the visible
// cells are final.
#define GVN_ENDSCROLL (0U - 181U)

// One cell's display information: filled with the defaults of its kind of cell (normal, fixed
// row, fixed column, fixed corner), then handed to the callback to change.
struct GV_ITEM {
    int row = 0;
    int col = 0;
    UINT nFormat = 0; // DT_ flags
    COLORREF crBkClr = 0;
    COLORREF crFgClr = 0;
    LOGFONTW lfFont{};
    CString strText;
    CString strTipText; // the cell's tooltip; empty shows none
};

struct GV_DISPINFO {
    NMHDR hdr;
    GV_ITEM item;
};

// Returns FALSE when it left the cell as it was.
typedef BOOL(CALLBACK* GRIDCALLBACK)(GV_DISPINFO* pDispInfo, LPARAM lParam);

class VELM_API CCellID {
public:
    int row, col;
    explicit CCellID(int nRow = -1, int nCol = -1) : row(nRow), col(nCol) {}
    BOOL IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID&) const = default;
};

// An inclusive block of cells; -1 everywhere when empty.
class VELM_API CCellRange {
public:
    explicit CCellRange(int nMinRow = -1, int nMinCol = -1, int nMaxRow = -1, int nMaxCol = -1)
        : m_nMinRow(nMinRow), m_nMinCol(nMinCol), m_nMaxRow(nMaxRow), m_nMaxCol(nMaxCol) {}
    int GetMinRow() const { return m_nMinRow; }
    int GetMinCol() const { return m_nMinCol; }
    int GetMaxRow() const { return m_nMaxRow; }
    int GetMaxCol() const { return m_nMaxCol; }
    BOOL IsValid() const {
        return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= m_nMinRow && m_nMaxCol >= m_nMinCol;
    }
    BOOL InRange(int row, int col) const {
        return IsValid() && row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol &&
               col <= m_nMaxCol;
    }
    bool operator==(const CCellRange&) const = default;

private:
    int m_nMinRow, m_nMinCol, m_nMaxRow, m_nMaxCol;
};

// The defaults of one kind of cell: the size of new rows and columns, format, colours, font.
class VELM_API CGridDefaultCell {
public:
    CGridDefaultCell(BOOL bFixed);
    void SetWidth(int nWidth) { m_size.cx = nWidth; }
    void SetHeight(int nHeight) { m_size.cy = nHeight; }
    int GetWidth() const { return m_size.cx; }
    int GetHeight() const { return m_size.cy; }
    void SetFormat(DWORD nFormat) { m_nFormat = nFormat; }
    DWORD GetFormat() const { return m_nFormat; }
    void SetTextClr(COLORREF clr) { m_crFgClr = clr; }
    COLORREF GetTextClr() const { return m_crFgClr; }
    void SetBackClr(COLORREF clr) { m_crBkClr = clr; }
    COLORREF GetBackClr() const { return m_crBkClr; }
    void SetFont(const LOGFONTW* plf) { m_lfFont = *plf; }
    const LOGFONTW* GetFont() const { return &m_lfFont; }

private:
    CSize m_size;
    DWORD m_nFormat;
    COLORREF m_crFgClr, m_crBkClr;
    LOGFONTW m_lfFont;
};

class VELM_API CGridCtrl : public CWnd {
    DECLARE_DYNCREATE(CGridCtrl)
public:
    // Registers the window class, so dialog templates can hold grids.
    CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
    ~CGridCtrl() override;
    static BOOL RegisterWindowClass();
    using CWnd::Create;
    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

    // --- Rows, columns and their sizes ---
    // New rows and columns take the size of their kind's default cell.
    BOOL SetRowCount(int nRows);
    BOOL SetColumnCount(int nCols);
    BOOL SetFixedRowCount(int nFixedRows);
    BOOL SetFixedColumnCount(int nFixedCols);
    int GetRowCount() const { return int(m_rowHeights.size()); }
    int GetColumnCount() const { return int(m_colWidths.size()); }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    BOOL SetRowHeight(int nRow, int height);
    BOOL SetColumnWidth(int nCol, int width);
    int GetRowHeight(int nRow) const;
    int GetColumnWidth(int nCol) const;
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    // The scrolled part: all non-fixed rows' heights, all non-fixed columns' widths.
    long long GetVirtualHeight() const;
    long long GetVirtualWidth() const;
    // (bFixedRow, bFixedCol): normal, fixed column, fixed row, fixed corner.
    CGridDefaultCell* GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol);

    // --- Cell contents ---
    void SetVirtualMode(BOOL bVirtual) { m_bVirtualMode = bVirtual; }
    BOOL GetVirtualMode() const { return m_bVirtualMode; }
    void SetCallbackFunc(GRIDCALLBACK pCallback, LPARAM lParam);
    // The cell's display information (defaults, then the callback in virtual mode).
    BOOL GetItem(GV_ITEM* pItem) const;
    // Size of the cell's text (or of `str` in the cell's font and format) with the cell margins.
    CSize GetCellExtent(int nRow, int nCol, CDC* pDC = nullptr);
    CSize GetTextExtent(int nRow, int nCol, LPCTSTR str);
    void SetMargin(UINT nMargin) { m_nMargin = nMargin; }

    // --- Where cells are ---
    CCellID GetTopleftNonFixedCell() const;
    // The non-fixed cells at least partly in view; an empty range when there are none.
    CCellRange GetVisibleNonFixedCellRange(LPRECT pRect = nullptr) const;
    BOOL GetCellRect(int nRow, int nCol, LPRECT pRect) const;
    // The cell under a client point, or an invalid id.
    CCellID GetCellFromPt(CPoint point) const;
    BOOL IsCellVisible(int nRow, int nCol) const;

    // --- Scrolling (pixels of the non-fixed part) ---
    BOOL SetScrollPos32(int nBar, int nPos, BOOL bRedraw = TRUE);
    // The thumb's position while it is dragged when bGetTrackPos, else the bar's.
    int GetScrollPos32(int nBar, BOOL bGetTrackPos = FALSE) const;
    // Scrolls the least that brings the whole cell (as much as fits) into view.
    void EnsureVisible(int nRow, int nCol);
    void ResetScrollBars();
    void Refresh();

    // --- Selection and behaviour ---
    void EnableSelection(BOOL bEnable = TRUE);
    BOOL IsSelectable() const { return m_bEnableSelection; }
    CCellID SetFocusCell(int nRow, int nCol);
    CCellID GetFocusCell() const { return m_idFocus; }
    void SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol);
    CCellRange GetSelectedCellRange() const { return m_selection; }
    BOOL IsCellSelected(int nRow, int nCol) const { return m_selection.InRange(nRow, nCol); }
    void EnableToolTips(BOOL bEnable = TRUE) { m_bToolTips = bEnable; }
    // The grid neither edits cells in place nor resizes them by mouse; these record the choice.
    void SetEditable(BOOL bEditable = TRUE) { m_bEditable = bEditable; }
    BOOL IsEditable() const { return m_bEditable; }
    void SetRowResize(BOOL bResize = TRUE) { m_bRowResize = bResize; }
    void SetColumnResize(BOOL bResize = TRUE) { m_bColumnResize = bResize; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnDestroy();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    DECLARE_MESSAGE_MAP()

private:
    struct CachedFont;
    BOOL ResizeAxis(std::vector<int>& sizes, int& nFixed, int n, bool bRows);
    void DrawCell(CDC* pDC, int nRow, int nCol, const RECT& rect);
    CFont* FontFor(const LOGFONTW& lf);
    CSize MeasureText(const GV_ITEM& item, LPCTSTR str);
    void Scroll(int nBar, UINT nSBCode);
    void NotifyEndScroll();
    void MoveFocus(int dRow, int dCol);
    void SelectTo(CCellID cell);
    void EnsureToolTip();

    std::vector<int> m_rowHeights, m_colWidths;
    int m_nFixedRows = 0, m_nFixedCols = 0;
    CGridDefaultCell m_cellDefault{FALSE}, m_cellFixedColDef{TRUE}, m_cellFixedRowDef{TRUE},
        m_cellFixedRowColDef{TRUE};
    BOOL m_bVirtualMode = FALSE;
    GRIDCALLBACK m_pfnCallback = nullptr;
    LPARAM m_lParam = 0;
    UINT m_nMargin = 2;
    BOOL m_bEnableSelection = TRUE, m_bToolTips = TRUE, m_bEditable = FALSE, m_bRowResize = TRUE,
         m_bColumnResize = TRUE;
    CCellID m_idFocus, m_idSelectStart, m_idHover;
    CCellRange m_selection;
    bool m_bSelecting = false;
    bool m_bResettingBars = false;
    HWND m_hToolTip = nullptr;
    CString m_strTip;
    std::vector<std::unique_ptr<CachedFont>> m_fonts;
};
