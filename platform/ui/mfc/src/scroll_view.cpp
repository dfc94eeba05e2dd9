// CScrollView: scroll state kept as 32-bit device positions, clamped to the total size less the
// client size, and shown on the window's scroll bars.
#include "velm/mfc/frame.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CScrollView, CView)

const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage,
                                 const SIZE& sizeLine) {
    m_nMapMode = nMapMode;
    // Negative totals become 0, so the limits and bar ranges derived from them start from a valid
    // size.
    m_totalLog = CSize(std::max<LONG>(sizeTotal.cx, 0), std::max<LONG>(sizeTotal.cy, 0));
    // A page size of zero on both axes defaults to a tenth of the total, and a line likewise to a
    // tenth of the page: a total of 1000 by 2000 gives pages of 100 by 200 and lines of 10 by 20.
    // One non-zero axis is enough for the given size to be used whole.
    m_pageDev = sizePage.cx || sizePage.cy ? CSize(sizePage)
                                           : CSize(m_totalLog.cx / 10, m_totalLog.cy / 10);
    m_lineDev =
        sizeLine.cx || sizeLine.cy ? CSize(sizeLine) : CSize(m_pageDev.cx / 10, m_pageDev.cy / 10);
    UpdateBars();
    // The old position may lie beyond the new limits, so it is clamped again.
    ScrollToPosition(m_pos);
}

// Setting a range can show or hide a bar, which resizes the client area and brings OnSize back in
// during the call. The m_bInsideUpdate flag keeps that nested call from starting another update.
void CScrollView::UpdateBars() {
    if (!m_hWnd || m_bInsideUpdate)
        return;
    m_bInsideUpdate = true;
    CRect client;
    GetClientRect(client);
    DWORD style = GetStyle();
    // The width of a vertical bar also serves as the height of the horizontal one.
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    // The client area without bars; a bar one axis needs can make the other need one too.
    CSize full(client.Width() + ((style & WS_VSCROLL) ? bar : 0),
               client.Height() + ((style & WS_HSCROLL) ? bar : 0));
    bool need_x = m_totalLog.cx > full.cx, need_y = m_totalLog.cy > full.cy;
    // With a full area of 300 by 200, bars of 17 and a total of 290 by 500, the height needs a
    // vertical bar. That leaves 283 across, less than 290, so a horizontal bar is needed too and
    // the page becomes 283 by 183.
    need_x = need_x || (need_y && m_totalLog.cx > full.cx - bar);
    need_y = need_y || (need_x && m_totalLog.cy > full.cy - bar);
    CSize page(std::max(0, int(full.cx) - (need_y ? bar : 0)),
               std::max(0, int(full.cy) - (need_x ? bar : 0)));
    // The range includes its last value, hence total - 1. With a page set, the bar's furthest
    // position is total - page: 500 - 183 = 317 in the case above, the same limit that
    // GetScrollLimit gives.
    auto set = [&](int nBar, LONG total, LONG page_size, LONG pos) {
        SCROLLINFO info{sizeof(SCROLLINFO),
                        SIF_RANGE | SIF_PAGE | SIF_POS,
                        0,
                        int(total) - 1,
                        UINT(page_size),
                        int(pos),
                        0};
        ::SetScrollInfo(m_hWnd, nBar, &info, TRUE);
    };
    set(SB_HORZ, m_totalLog.cx, page.cx, m_pos.x);
    set(SB_VERT, m_totalLog.cy, page.cy, m_pos.y);
    m_bInsideUpdate = false;
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage,
                                       SIZE& sizeLine) const {
    nMapMode = m_nMapMode;
    sizeTotal = m_totalLog;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

// Content smaller than the client area gives 0 rather than a negative limit, which std::clamp
// needs for its upper bound in the callers.
CPoint CScrollView::GetScrollLimit() const {
    CRect client;
    if (m_hWnd)
        GetClientRect(client);
    return {std::max(0, int(m_totalLog.cx) - client.Width()),
            std::max(0, int(m_totalLog.cy) - client.Height())};
}

void CScrollView::ScrollToPosition(POINT pt) {
    CPoint limit = GetScrollLimit();
    CPoint pos(std::clamp<LONG>(pt.x, 0, limit.x), std::clamp<LONG>(pt.y, 0, limit.y));
    if (pos == m_pos)
        return;
    // Stored even without a window, so that a later UpdateBars can put the position on the bars.
    m_pos = pos;
    if (!m_hWnd)
        return;
    ::SetScrollPos(m_hWnd, SB_HORZ, m_pos.x, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, m_pos.y, TRUE);
    // No pixels are moved; the view is redrawn at the new origin that OnPrepareDC sets.
    Invalidate();
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    // Moves the origin back by the scroll position: at a vertical position of 100, content at 120
    // is drawn at 20 in the window.
    pDC->SetViewportOrg(-m_pos.x, -m_pos.y);
    CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::FillOutsideRect(CDC* pDC, CBrush* pBrush) {
    CRect client;
    GetClientRect(client);
    // Turns the client rectangle into content coordinates, to match a DC that OnPrepareDC has set
    // up.
    client.OffsetRect(m_pos);
    CRect right(m_totalLog.cx, client.top, client.right, client.bottom);
    // The lower strip ends at the content's width so that it does not overlap the right one.
    // Content of 100 by 50 in an unscrolled client of 150 by 80 gives a right strip from 100 to
    // 150 at full height, and a lower one from 0 to 100 across and 50 to 80 down.
    CRect below(client.left, m_totalLog.cy, std::min<LONG>(m_totalLog.cx, client.right),
                client.bottom);
    if (!right.IsRectEmpty())
        pDC->FillRect(right, pBrush);
    if (!below.IsRectEmpty())
        pDC->FillRect(below, pBrush);
}

namespace {

// The new position on one axis for a scroll-bar code; `keep` when the code moves nothing.
int scroll_target(UINT code, UINT nPos, int pos, int limit, int page, int line, bool* moved) {
    *moved = true;
    switch (code) {
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return limit;
    case SB_LINEUP:
        // Line and page steps may leave the valid range; OnScrollBy clamps the result.
        return pos - line;
    case SB_LINEDOWN:
        return pos + line;
    case SB_PAGEUP:
        return pos - page;
    case SB_PAGEDOWN:
        return pos + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        return int(nPos);
    default:
        *moved = false;
        return pos;
    }
}

} // namespace

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll) {
    // The low byte of nScrollCode holds the horizontal code and the high byte the vertical one,
    // each resolved on its own.
    bool moved_x = false, moved_y = false;
    int x = scroll_target(LOBYTE(nScrollCode), nPos, m_pos.x, GetScrollLimit().x, m_pageDev.cx,
                          m_lineDev.cx, &moved_x);
    int y = scroll_target(HIBYTE(nScrollCode), nPos, m_pos.y, GetScrollLimit().y, m_pageDev.cy,
                          m_lineDev.cy, &moved_y);
    if (!moved_x && !moved_y)
        return FALSE;
    return OnScrollBy(CSize(x - m_pos.x, y - m_pos.y), bDoScroll);
}

BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
    CPoint limit = GetScrollLimit();
    CPoint target(std::clamp<LONG>(m_pos.x + sizeScroll.cx, 0, limit.x),
                  std::clamp<LONG>(m_pos.y + sizeScroll.cy, 0, limit.y));
    // FALSE means the view already stands at the edge in that direction. With bDoScroll off, the
    // result only tells whether a scroll would move it.
    if (target == m_pos)
        return FALSE;
    if (bDoScroll)
        ScrollToPosition(target);
    return TRUE;
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    if (m_bInsideUpdate)
        return; // a bar came or went: UpdateBars finishes the layout
    // The bars come first because they change the client size from which ScrollToPosition works
    // out its limit.
    UpdateBars();
    ScrollToPosition(m_pos); // a larger window may leave less to scroll
}

// The scroll messages carry just 16 bits of the thumb position, so the full value is asked from
// the bar. A thumb at 70000 arrives as 4464; the low words agree, so 70000 is returned. When they
// differ, the message's own value is kept.
UINT CScrollView::ThumbPosition(int nBar, UINT nSBCode, UINT nPos) const {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
    if ((nSBCode == SB_THUMBTRACK || nSBCode == SB_THUMBPOSITION) &&
        ::GetScrollInfo(m_hWnd, nBar, &info) && WORD(info.nTrackPos) == WORD(nPos))
        return UINT(info.nTrackPos);
    return nPos;
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    // 0xFF marks the other axis as unmoved, since it matches no case in scroll_target. Zero would
    // not do, being SB_LINEUP.
    OnScroll(MAKEWORD(nSBCode, 0xFF), ThumbPosition(SB_HORZ, nSBCode, nPos));
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    OnScroll(MAKEWORD(0xFF, nSBCode), ThumbPosition(SB_VERT, nSBCode, nPos));
}

BOOL CScrollView::OnMouseWheel(UINT, short zDelta, CPoint) {
    // Three lines for each wheel notch, with the sign turned because a positive delta scrolls
    // towards the top: 240 gives -6 lines.
    int lines = -zDelta / WHEEL_DELTA * 3;
    return OnScrollBy(CSize(0, lines * int(m_lineDev.cy)), TRUE);
}
