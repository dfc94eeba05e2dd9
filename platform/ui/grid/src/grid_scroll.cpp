// CGridCtrl: where cells are, and scrolling the non-fixed ones with 32-bit positions.
#include "grid_axis.h"

#include <climits>

using velm::mfc::GridAxis;
using velm::mfc::to_coordinate;

namespace {

// The first scrolled cell at least partly in view and the last one, or (-1, -1).
std::pair<int, int> visible_span(const GridAxis& axis, int window_size) {
    // The position may fall inside a cell, so the first cell can begin before the scrolled area
    // and lie partly under the fixed ones.
    int first = axis.scrolled_at(axis.scroll());
    if (first < 0)
        return {-1, -1};
    int last = first;
    // A cell counts as soon as its start is inside the window: in a window of 100 pixels one
    // starting at 99 is included and one starting at 100 is not.
    while (last + 1 < axis.count() && axis.start(last + 1) < window_size)
        ++last;
    return {first, last};
}

// The page of an axis: what the window shows of the scrolled cells.
int page_of(int window_size, int fixed_size) {
    // Fixed cells can be larger than the window: 120 pixels of them in a window of 100 give a page
    // of 0, not -20.
    return std::max(0, window_size - fixed_size);
}

} // namespace

CCellID CGridCtrl::GetTopleftNonFixedCell() const {
    GridAxis rows(*this, true), cols(*this, false);
    // Each part is looked up separately and is -1 when its axis has no scrolled cell at the scroll
    // position.
    return CCellID(rows.scrolled_at(rows.scroll()), cols.scrolled_at(cols.scroll()));
}

CCellRange CGridCtrl::GetVisibleNonFixedCellRange(LPRECT pRect) const {
    CRect client;
    GetClientRect(client);
    GridAxis rows(*this, true), cols(*this, false);
    auto [top, bottom] = visible_span(rows, client.Height());
    auto [left, right] = visible_span(cols, client.Width());
    // Both axes must show something for a cell to be visible. The caller's rectangle is left
    // unwritten in this case.
    if (top < 0 || left < 0)
        return CCellRange();
    if (pRect)
        *pRect = RECT{to_coordinate(cols.start(left)), to_coordinate(rows.start(top)),
                      to_coordinate(cols.start(right) + GetColumnWidth(right)),
                      to_coordinate(rows.start(bottom) + GetRowHeight(bottom))};
    return CCellRange(top, left, bottom, right);
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, LPRECT pRect) const {
    if (nRow < 0 || nRow >= GetRowCount() || nCol < 0 || nCol >= GetColumnCount())
        return FALSE;
    GridAxis rows(*this, true), cols(*this, false);
    // The rectangle is not clipped: a scrolled-out cell gets coordinates under the fixed cells or
    // below zero. The sums stay in 64 bits until to_coordinate() limits them.
    long long x = cols.start(nCol), y = rows.start(nRow);
    *pRect = RECT{to_coordinate(x), to_coordinate(y), to_coordinate(x + GetColumnWidth(nCol)),
                  to_coordinate(y + GetRowHeight(nRow))};
    return TRUE;
}

CCellID CGridCtrl::GetCellFromPt(CPoint point) const {
    GridAxis rows(*this, true), cols(*this, false);
    auto cell_at = [](const GridAxis& axis, int at, int fixed_size) {
        // Fixed cells are painted over the scrolled ones, so they also win the hit test.
        if (at < fixed_size)
            return axis.fixed_at(at);
        // With 20 pixels of fixed cells and a scroll position of 100, window coordinate 50 is
        // offset 130 among the scrolled cells. The cast makes the sum 64-bit, as the position
        // alone may be near the int limit.
        return axis.scrolled_at((long long)axis.scroll() + at - fixed_size);
    };
    if (point.x < 0 || point.y < 0)
        return CCellID();
    CCellID cell(cell_at(rows, point.y, GetFixedRowHeight()),
                 cell_at(cols, point.x, GetFixedColumnWidth()));
    return cell.IsValid() ? cell : CCellID();
}

BOOL CGridCtrl::IsCellVisible(int nRow, int nCol) const {
    CRect client, cell;
    GetClientRect(client);
    if (!GetCellRect(nRow, nCol, cell))
        return FALSE;
    // A scrolled cell that ends at or before the edge of the fixed rows is hidden behind them:
    // with 20 fixed pixels, a bottom of 20 is hidden and 21 shows one pixel.
    if (nRow >= m_nFixedRows && cell.bottom <= GetFixedRowHeight())
        return FALSE;
    if (nCol >= m_nFixedCols && cell.right <= GetFixedColumnWidth())
        return FALSE;
    return cell.left < client.right && cell.top < client.bottom;
}

BOOL CGridCtrl::SetScrollPos32(int nBar, int nPos, BOOL bRedraw) {
    // SetScrollInfo itself limits the position to what range and page allow, so callers may pass a
    // value past the end.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
    if (!m_hWnd)
        return FALSE;
    ::SetScrollInfo(m_hWnd, nBar, &info, bRedraw);
    // The scroll bar holds the only copy of the position, and painting reads it from there, so a
    // repaint is all that is needed to move the cells.
    if (bRedraw)
        Invalidate();
    return TRUE;
}

// Scroll messages carry only 16 bits of the thumb position, while GetScrollInfo gives all 32.
// Without a window the position counts as 0.
int CGridCtrl::GetScrollPos32(int nBar, BOOL bGetTrackPos) const {
    SCROLLINFO info{sizeof(SCROLLINFO), UINT(bGetTrackPos ? SIF_TRACKPOS : SIF_POS), 0, 0, 0, 0, 0};
    if (!m_hWnd || !::GetScrollInfo(m_hWnd, nBar, &info))
        return 0;
    return bGetTrackPos ? info.nTrackPos : info.nPos;
}

void CGridCtrl::ResetScrollBars() {
    // Showing or hiding a bar resizes the client area, which sends WM_SIZE and so leads back here
    // through OnSize(); the flag ends that inner call.
    if (!m_hWnd || m_bResettingBars)
        return;
    m_bResettingBars = true;
    // A bar that comes or goes changes the other axis's page: settle in a few rounds.
    for (int round = 0; round < 3; ++round) {
        CRect client;
        GetClientRect(client);
        // The range is inclusive, hence the total less one: 500 pixels of cells with a page of 100
        // give the range 0 to 499 and a last position of 400. Totals beyond an int are cut to its
        // limit.
        auto set = [&](int bar, long long total, int page) {
            SCROLLINFO info{sizeof(SCROLLINFO),
                            SIF_RANGE | SIF_PAGE,
                            0,
                            int(std::min<long long>(total, INT_MAX)) - 1,
                            UINT(page),
                            0,
                            0};
            ::SetScrollInfo(m_hWnd, bar, &info, TRUE);
        };
        set(SB_HORZ, GetVirtualWidth(), page_of(client.Width(), GetFixedColumnWidth()));
        set(SB_VERT, GetVirtualHeight(), page_of(client.Height(), GetFixedRowHeight()));
        CRect after;
        GetClientRect(after);
        // The same client area as before means that no bar came or went, so the pages just set are
        // right.
        if (after == client)
            break;
    }
    m_bResettingBars = false;
    // Sizes or counts may have changed even when the bars did not, so the grid is repainted in any
    // case.
    Invalidate();
}

void CGridCtrl::EnsureVisible(int nRow, int nCol) {
    CRect client;
    GetClientRect(client);
    auto bring = [&](const GridAxis& axis, int i, int window_size, int fixed_size) {
        // Fixed cells are never scrolled, so there is nothing to bring into view for them.
        if (i < axis.fixed() || i >= axis.count())
            return;
        long long begin = axis.offset(i), end = begin + axis.size(i);
        long long pos = axis.scroll(), page = page_of(window_size, fixed_size);
        // Scrolls as little as possible: at position 0 with a page of 100, a cell from 120 to 150
        // moves the view to 50. A cell larger than the page, say 120 to 270, gives min(120, 170) =
        // 120, so its start is what shows.
        if (begin < pos)
            pos = begin;
        else if (end > pos + page)
            pos = std::min(begin, end - page);
        // No redraw here, as both axes may move; the single Invalidate() at the end covers them.
        SetScrollPos32(axis.bar(), int(std::min<long long>(pos, INT_MAX)), FALSE);
    };
    bring(GridAxis(*this, true), nRow, client.Height(), GetFixedRowHeight());
    bring(GridAxis(*this, false), nCol, client.Width(), GetFixedColumnWidth());
    Invalidate();
}

void CGridCtrl::Refresh() {
    Invalidate();
    // Paints at once instead of waiting for the next WM_PAINT from the message loop.
    UpdateWindow();
}

void CGridCtrl::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    ResetScrollBars();
}

// Lines are cells: a line down starts the view at the next cell, a line up at the previous one.
void CGridCtrl::Scroll(int nBar, UINT nSBCode) {
    GridAxis axis(*this, nBar == SB_VERT);
    CRect client;
    GetClientRect(client);
    int page = nBar == SB_VERT ? page_of(client.Height(), GetFixedRowHeight())
                               : page_of(client.Width(), GetFixedColumnWidth());
    long long pos = axis.scroll();
    int cell = axis.scrolled_at(pos);
    switch (nSBCode) {
    case SB_LINEDOWN:
        // With a cell from 40 to 60, position 45 moves to 60. When no cell is found, the position
        // stays.
        if (cell >= 0)
            pos = axis.offset(cell) + axis.size(cell);
        break;
    case SB_LINEUP:
        // A first cell that is cut off is brought back to its own start before the view goes
        // further: with cells at 20 and 40, position 45 goes to 40 and position 40 goes to 20. The
        // test against fixed() keeps the step from reaching a fixed cell.
        if (cell > axis.fixed() && axis.offset(cell) == pos)
            --cell;
        pos = cell >= 0 ? axis.offset(cell) : 0;
        break;
    case SB_PAGEDOWN:
        // Moves by at least one pixel, even when fixed cells fill the window and the page is 0.
        pos += std::max(page, 1);
        break;
    case SB_PAGEUP:
        pos -= std::max(page, 1);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The track position follows the thumb while it is being dragged, when the ordinary
        // position has not changed yet.
        pos = GetScrollPos32(nBar, TRUE);
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        // Deliberately past the end; SetScrollInfo cuts it back to the last valid position.
        pos = INT_MAX;
        break;
    case SB_ENDSCROLL:
        // Nothing has moved at this point, so the parent is told and the position is not set
        // again.
        NotifyEndScroll();
        return;
    default:
        return;
    }
    // Page steps can leave the range on either side, so the 64-bit value is clamped before it is
    // narrowed.
    SetScrollPos32(nBar, int(std::clamp<long long>(pos, 0, INT_MAX)));
}

void CGridCtrl::OnHScroll(UINT nSBCode, UINT, CScrollBar*) {
    Scroll(SB_HORZ, nSBCode);
}

void CGridCtrl::OnVScroll(UINT nSBCode, UINT, CScrollBar*) {
    Scroll(SB_VERT, nSBCode);
}

BOOL CGridCtrl::OnMouseWheel(UINT, short zDelta, CPoint) {
    // Three lines for each full notch: a delta of 240 gives 240 / 120 * 3 = 6 steps, upwards when
    // the delta is positive.
    int lines = std::abs(zDelta) / WHEEL_DELTA * 3;
    for (int i = 0; i < lines; ++i)
        Scroll(SB_VERT, zDelta > 0 ? SB_LINEUP : SB_LINEDOWN);
    // One notification follows the whole turn of the wheel, not each line.
    if (lines)
        NotifyEndScroll();
    return TRUE;
}

void CGridCtrl::NotifyEndScroll() {
    CWnd* parent = GetParent();
    if (!parent)
        return;
    // The header can live on the stack because SendMessage returns only after the parent has
    // handled it.
    NMHDR hdr{m_hWnd, UINT_PTR(GetDlgCtrlID()), GVN_ENDSCROLL};
    parent->SendMessage(WM_NOTIFY, WPARAM(hdr.idFrom), reinterpret_cast<LPARAM>(&hdr));
}
