// CGridCtrl: drawing. Scrolled cells first, then the fixed ones over them, each cell its
// background, its text in its font and format, and its right and bottom grid line.
#include "grid_axis.h"

using velm::mfc::GridAxis;
using velm::mfc::to_coordinate;

namespace {

struct Span {
    int index;
    LONG begin, end;
};

// The cells of an axis that the window shows: the fixed ones, then the visible scrolled ones.
std::vector<Span> shown(const GridAxis& axis, int window_size, int first, int last) {
    std::vector<Span> spans;
    for (int i = 0; i < axis.fixed() && i < axis.count(); ++i) {
        LONG begin = to_coordinate(axis.start(i));
        spans.push_back({i, begin, begin + axis.size(i)});
    }
    for (int i = first; i >= 0 && i <= last; ++i) {
        LONG begin = to_coordinate(axis.start(i));
        if (begin >= window_size)
            break;
        spans.push_back({i, begin, begin + axis.size(i)});
    }
    return spans;
}

} // namespace

BOOL CGridCtrl::OnEraseBkgnd(CDC*) {
    return TRUE; // OnPaint covers every pixel
}

void CGridCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(client);
    dc.FillSolidRect(client, GetSysColor(COLOR_WINDOW));
    CCellRange visible = GetVisibleNonFixedCellRange();
    auto rows =
        shown(GridAxis(*this, true), client.Height(), visible.GetMinRow(), visible.GetMaxRow());
    auto cols =
        shown(GridAxis(*this, false), client.Width(), visible.GetMinCol(), visible.GetMaxCol());
    // Fixed cells last, so a partly scrolled-out cell never covers a header.
    for (int pass = 0; pass < 2; ++pass)
        for (const Span& row : rows)
            for (const Span& col : cols) {
                bool fixed = row.index < m_nFixedRows || col.index < m_nFixedCols;
                if (fixed == (pass == 1))
                    DrawCell(&dc, row.index, col.index,
                             RECT{col.begin, row.begin, col.end, row.end});
            }
}

void CGridCtrl::DrawCell(CDC* pDC, int nRow, int nCol, const RECT& rect) {
    GV_ITEM item;
    item.row = nRow;
    item.col = nCol;
    if (!GetItem(&item))
        return;
    bool fixed = nRow < m_nFixedRows || nCol < m_nFixedCols;
    COLORREF back = item.crBkClr, text = item.crFgClr;
    if (!fixed && IsCellSelected(nRow, nCol)) {
        back = GetSysColor(COLOR_HIGHLIGHT);
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    pDC->FillSolidRect(&rect, back);

    CPen line(PS_SOLID, 0, GetSysColor(fixed ? COLOR_3DSHADOW : COLOR_3DFACE));
    CPen* old_pen = pDC->SelectObject(&line);
    pDC->MoveTo(rect.right - 1, rect.top);
    pDC->LineTo(rect.right - 1, rect.bottom - 1);
    pDC->LineTo(rect.left - 1, rect.bottom - 1);
    pDC->SelectObject(old_pen);

    CFont* old_font = pDC->SelectObject(FontFor(item.lfFont));
    pDC->SetTextColor(text);
    pDC->SetBkMode(TRANSPARENT);
    int margin = int(m_nMargin);
    RECT inner{rect.left + margin, rect.top + margin, rect.right - 1 - margin,
               rect.bottom - 1 - margin};
    ::DrawTextW(*pDC, item.strText, -1, &inner, item.nFormat | DT_NOPREFIX);
    pDC->SelectObject(old_font);

    if (!fixed && m_idFocus == CCellID(nRow, nCol) && m_bEnableSelection) {
        CBrush frame(GetSysColor(COLOR_WINDOWTEXT));
        RECT r{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
        ::FrameRect(*pDC, &r, frame);
    }
}
