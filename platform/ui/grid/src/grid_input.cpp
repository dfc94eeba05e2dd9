// CGridCtrl: the mouse and keys select cells and scroll; the cell under the mouse gives the
// tooltip.
#include "grid_axis.h"

#include "commctrl.h"

#include <utility>

void CGridCtrl::EnableSelection(BOOL bEnable) {
    m_bEnableSelection = bEnable;
    if (!bEnable) {
        m_selection = CCellRange();
        m_idFocus = CCellID();
        if (m_hWnd)
            Invalidate();
    }
}

CCellID CGridCtrl::SetFocusCell(int nRow, int nCol) {
    CCellID previous = m_idFocus;
    bool valid = nRow >= 0 && nRow < GetRowCount() && nCol >= 0 && nCol < GetColumnCount();
    // A position outside the grid clears the focus instead of being moved to the nearest cell.
    m_idFocus = valid ? CCellID(nRow, nCol) : CCellID();
    if (m_hWnd)
        Invalidate();
    return previous;
}

void CGridCtrl::SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol) {
    int last_row = GetRowCount() - 1, last_col = GetColumnCount() - 1;
    CCellRange range(std::clamp(nMinRow, 0, last_row), std::clamp(nMinCol, 0, last_col),
                     std::clamp(nMaxRow, 0, last_row), std::clamp(nMaxCol, 0, last_col));
    // A negative minimum clears the selection, while a maximum past the end is cut back: rows 3 to
    // 99 of a 10-row grid select 3 to 9.
    m_selection = nMinRow < 0 || nMinCol < 0 ? CCellRange() : range;
    if (m_hWnd)
        Invalidate();
}

// The block from where the selection started to `cell`, non-fixed cells only.
void CGridCtrl::SelectTo(CCellID cell) {
    if (!cell.IsValid() || !m_idSelectStart.IsValid())
        return;
    // Dragging over a header counts as the first scrolled cell: with one fixed row, row 0 becomes
    // row 1.
    cell.row = std::max(cell.row, m_nFixedRows);
    cell.col = std::max(cell.col, m_nFixedCols);
    // The drag may run up or left of its start, so the corners are sorted: from (5, 2) to (3, 4)
    // selects rows 3 to 5 and columns 2 to 4.
    SetSelectedRange(
        std::min(cell.row, m_idSelectStart.row), std::min(cell.col, m_idSelectStart.col),
        std::max(cell.row, m_idSelectStart.row), std::max(cell.col, m_idSelectStart.col));
    // The focus follows the moving end of the block; the start stays put for the next step.
    SetFocusCell(cell.row, cell.col);
}

void CGridCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    // Taken before any early return, so a click on a header or an empty area also brings the keys
    // to the grid.
    SetFocus();
    CCellID cell = GetCellFromPt(point);
    if (!m_bEnableSelection || !cell.IsValid() || cell.row < m_nFixedRows ||
        cell.col < m_nFixedCols)
        return;
    // With Shift held the earlier start is kept and the block stretches to the clicked cell;
    // otherwise a new block starts here.
    if (!(nFlags & MK_SHIFT) || !m_idSelectStart.IsValid())
        m_idSelectStart = cell;
    SelectTo(cell);
    m_bSelecting = true;
    // Capture keeps the moves and the button release coming when the mouse leaves the window
    // during a drag.
    SetCapture();
}

void CGridCtrl::OnMouseMove(UINT, CPoint point) {
    EnsureToolTip();
    CCellID cell = GetCellFromPt(point);
    // Popping only on a change of cell lets a tooltip stay up while the mouse moves within one
    // cell.
    if (!(cell == m_idHover)) {
        m_idHover = cell;
        if (m_hToolTip)
            ::SendMessageW(m_hToolTip, TTM_POP, 0, 0); // the next hover asks for the new cell
    }
    // Away from any cell, the selection stays as the last cell left it.
    if (m_bSelecting && cell.IsValid())
        SelectTo(cell);
}

void CGridCtrl::OnLButtonUp(UINT, CPoint) {
    // The flag is cleared before the capture is released, and a release of the button without a
    // drag touches no capture.
    if (std::exchange(m_bSelecting, false))
        ReleaseCapture();
}

UINT CGridCtrl::OnGetDlgCode() {
    // Without this a dialog would use the arrow keys to move between its controls.
    return DLGC_WANTARROWS;
}

void CGridCtrl::MoveFocus(int dRow, int dCol) {
    // With no focus yet, the step is counted from the first scrolled cell, so the first Down lands
    // one row below it.
    CCellID focus = m_idFocus.IsValid() ? m_idFocus : CCellID(m_nFixedRows, m_nFixedCols);
    int row = std::clamp(focus.row + dRow, m_nFixedRows, GetRowCount() - 1);
    int col = std::clamp(focus.col + dCol, m_nFixedCols, GetColumnCount() - 1);
    if (row < m_nFixedRows || col < m_nFixedCols)
        return; // no scrolled cells
    // Start and end are the same cell, so a key move shrinks any block to one cell, and a later
    // Shift+click extends from there.
    m_idSelectStart = CCellID(row, col);
    SelectTo(m_idSelectStart);
    EnsureVisible(row, col);
}

// With selection the keys move the focus cell; without, they scroll. Either way the parent
// hears that scrolling ended.
void CGridCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
    // The bar and code serve scrolling, the steps serve moving the focus. Page Up and Page Down
    // have no step, so they scroll even when selection is enabled.
    struct Key {
        UINT vk;
        int bar;
        UINT code;
        int d_row, d_col;
    };
    // Home and End use half of the int range so that adding the focus row cannot overflow;
    // MoveFocus() then clamps the sum to the first or last row.
    static constexpr Key kKeys[] = {
        {VK_DOWN, SB_VERT, SB_LINEDOWN, 1, 0},      {VK_UP, SB_VERT, SB_LINEUP, -1, 0},
        {VK_RIGHT, SB_HORZ, SB_LINEDOWN, 0, 1},     {VK_LEFT, SB_HORZ, SB_LINEUP, 0, -1},
        {VK_NEXT, SB_VERT, SB_PAGEDOWN, 0, 0},      {VK_PRIOR, SB_VERT, SB_PAGEUP, 0, 0},
        {VK_HOME, SB_VERT, SB_TOP, INT_MIN / 2, 0}, {VK_END, SB_VERT, SB_BOTTOM, INT_MAX / 2, 0},
    };
    for (const Key& key : kKeys) {
        if (key.vk != nChar)
            continue;
        if (m_bEnableSelection && (key.d_row || key.d_col))
            MoveFocus(key.d_row, key.d_col);
        else
            Scroll(key.bar, key.code);
        NotifyEndScroll();
        return;
    }
    // Keys outside the table go on to the default handling.
    Default();
}

void CGridCtrl::EnsureToolTip() {
    // Called on every mouse move, so it must return quickly once the tooltip exists; if creation
    // failed, the next move tries again.
    if (m_hToolTip || !m_bToolTips || !m_hWnd)
        return;
    m_hToolTip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                                   0, 0, m_hWnd, nullptr, nullptr, nullptr);
    if (!m_hToolTip)
        return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // With this flag the tool is named by its window handle and covers the whole window, so one
    // tool serves all cells and its text is asked for when needed.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = m_hWnd;
    tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The tooltip asks for the text of the cell under the mouse.
BOOL CGridCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr || hdr->hwndFrom != m_hToolTip || hdr->code != TTN_GETDISPINFOW)
        return CWnd::OnNotify(wParam, lParam, pResult);
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    GV_ITEM item;
    item.row = m_idHover.row;
    item.col = m_idHover.col;
    // The text is kept in a member because the tooltip reads the pointer after this handler has
    // returned. An empty string means that no tip is shown.
    m_strTip = m_bToolTips && m_idHover.IsValid() && GetItem(&item) ? item.strTipText : CString();
    info->lpszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(m_strTip));
    *pResult = 0;
    return TRUE;
}
