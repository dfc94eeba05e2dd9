/*
 * Draws a slider and turns mouse moves into a position on a scale. m_dPos, in scale units, is the
 * real state; m_cx is the thumb's pixel derived from it, and Layout works it out again when the
 * size changes. Mouse input goes the other way: MoveThumb sets m_cx and derives m_dPos, then
 * NotifyOwner has the owner read GetValue. SetValue sends nothing, so the owner can call it while
 * handling a notification without causing another.
 */
#include "ql_slider.h"

#include "draw_3d.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(QlSlider, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_ENABLE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

constexpr int kThumbWidth = 8;
constexpr int kThumbHeight = 14;

CString BoundText(double value, bool bInteger) {
    CString text;
    if (bInteger)
        text.Format(u"%d", int(value));
    else
        text.Format(u"%.2f", value);
    return text;
}

} // namespace

BOOL QlSlider::Create(const RECT& rect, CWnd* pParent, UINT nID, CWnd* pOwner, double dMin,
                      double dMax, const QlScaleFunction* pScale, bool bInteger, bool bLabels,
                      CFont* pFont) {
    m_hOwner = pOwner ? pOwner->m_hWnd : nullptr;
    m_nID = nID;
    m_pScale = pScale;
    // pScale must not be null and must outlive the slider. On a decade scale, bounds 1 and 1000
    // become positions 0 and 3, and the middle of the track, 1.5, stands for about 31.6.
    m_dMinPos = pScale->ToPosition(dMin);
    m_dMaxPos = pScale->ToPosition(dMax);
    m_dPos = m_dMinPos;
    m_bLabels = bLabels;
    m_strMin = BoundText(dMin, bInteger);
    m_strMax = BoundText(dMax, bInteger);
    m_pFont = pFont;
    LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW));
    if (!CreateEx(0, cls, nullptr, WS_CHILD | WS_VISIBLE, rect, pParent, nID))
        return FALSE;
    Layout();
    return TRUE;
}

void QlSlider::Layout() {
    CRect client;
    GetClientRect(&client);
    int minWidth = 0, maxWidth = 0;
    if (m_bLabels) {
        // The labels are measured in the font OnPaint draws them with, so the track starts and
        // ends clear of them.
        CClientDC dc(this);
        CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
        SIZE size{};
        ::GetTextExtentPoint32W(dc, m_strMin, m_strMin.GetLength(), &size);
        minWidth = size.cx;
        ::GetTextExtentPoint32W(dc, m_strMax, m_strMax.GetLength(), &size);
        maxWidth = size.cx;
        if (old)
            dc.SelectObject(old);
    }
    m_Track = ql::MakeSliderTrack(client.Width(), client.Height(), ::GetSystemMetrics(SM_CXBORDER),
                                  minWidth, maxWidth);
    m_cx = ql::ThumbX(m_Track, m_dPos, m_dMinPos, m_dMaxPos);
}

void QlSlider::SetValue(double value) {
    // The value is not clamped here; one outside the bounds would put the thumb off the track.
    m_dPos = m_pScale->ToPosition(value);
    m_cx = ql::ThumbX(m_Track, m_dPos, m_dMinPos, m_dMaxPos);
    Invalidate();
}

double QlSlider::GetValue() const {
    // Read from the position, not the pixel, so a value set by SetValue is not rounded to the
    // track's resolution.
    return m_pScale->FromPosition(m_dPos);
}

CRect QlSlider::ThumbRect() const {
    return CRect(m_cx - kThumbWidth / 2, m_Track.y - kThumbHeight / 2, m_cx + kThumbWidth / 2,
                 m_Track.y + kThumbHeight / 2);
}

void QlSlider::MoveThumb(int cx) {
    // On a client too narrow for its labels x1 can lie left of x0, and std::clamp needs ordered
    // limits. The thumb then stays at x0, which gives the minimum's position.
    m_cx = std::clamp(cx, m_Track.x0, std::max(m_Track.x0, m_Track.x1));
    m_dPos = ql::TrackPosition(m_Track, m_cx, m_dMinPos, m_dMaxPos);
}

void QlSlider::NotifyOwner(WORD code) {
    // Sent, not posted, so the owner reads the position of this very step; the thumb must be moved
    // first.
    if (m_hOwner)
        ::SendMessageW(m_hOwner, WM_COMMAND, MAKEWPARAM(m_nID, code), 0);
}

void QlSlider::OnSize(UINT, int, int) {
    Layout();
}

void QlSlider::OnEnable(BOOL) {
    Invalidate();
}

void QlSlider::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    CRect thumb = ThumbRect();
    if (thumb.PtInRect(point)) {
        m_bDragging = true;
        // The offset keeps the thumb from jumping to the mouse: with the centre at 49 and a press
        // at 52 it is 3, and a move to 60 puts the centre at 57.
        m_nGrabOffset = point.x - m_cx;
    }
    // Captured for a press beside the thumb too, so that the release arrives even outside the
    // window.
    SetCapture();
}

void QlSlider::OnMouseMove(UINT, CPoint point) {
    if (!m_bDragging)
        return;
    MoveThumb(point.x - m_nGrabOffset);
    // Painted at once, so the thumb follows the mouse before the owner does its own work.
    RedrawWindow();
    NotifyOwner(1002);
}

void QlSlider::OnLButtonUp(UINT, CPoint point) {
    // A drag ends where its last move left the thumb; a press elsewhere brings the thumb to the
    // point of release.
    if (m_bDragging)
        m_bDragging = false;
    else
        MoveThumb(point.x);
    NotifyOwner(1001);
    ::ReleaseCapture();
}

BOOL QlSlider::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void QlSlider::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // OnEraseBkgnd paints nothing, so the whole background is filled here. The thumb is drawn last
    // to cover the track.
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));

    if (m_bLabels) {
        CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(::GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        SIZE minSize{}, maxSize{};
        ::GetTextExtentPoint32W(dc, m_strMin, m_strMin.GetLength(), &minSize);
        ::GetTextExtentPoint32W(dc, m_strMax, m_strMax.GetLength(), &maxSize);
        int border = ::GetSystemMetrics(SM_CXBORDER);
        dc.TextOut(border - 1, (client.Height() - minSize.cy) / 2, m_strMin);
        dc.TextOut(client.Width() - 2 * border - 1 - maxSize.cx, (client.Height() - maxSize.cy) / 2,
                   m_strMax);
        if (old)
            dc.SelectObject(old);
    }

    CPen line(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
    CPen* oldPen = dc.SelectObject(&line);
    dc.MoveTo(m_Track.x0, m_Track.y);
    dc.LineTo(m_Track.x1, m_Track.y);
    // The pen must leave the DC before it is destroyed at the end of the function.
    dc.SelectObject(oldPen);
    ql::Draw3dRect(dc, CRect(m_Track.x0, m_Track.y - 3, m_Track.x1, m_Track.y + 3),
                   ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawThumb(dc);
}

void QlSlider::DrawThumb(CDC& dc) const {
    CRect thumb = ThumbRect();
    ql::Draw3dRect(dc, thumb, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_3DDKSHADOW));
    // Two frames, each one pixel further in, leave a 4 by 10 pixel face in the 8 by 14 thumb.
    thumb.DeflateRect(1, 1);
    ql::Draw3dRect(dc, thumb, ::GetSysColor(COLOR_3DLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    thumb.DeflateRect(1, 1);
    dc.FillSolidRect(&thumb, ::GetSysColor(COLOR_BTNFACE));
    int half = kThumbHeight / 2;
    // A dark and a light line side by side mark the centre on the thumb's lower half, drawn over
    // the frames.
    dc.FillSolidRect(m_cx - 1, m_Track.y, 1, half, ::GetSysColor(COLOR_3DDKSHADOW));
    dc.FillSolidRect(m_cx, m_Track.y, 1, half, ::GetSysColor(COLOR_BTNHIGHLIGHT));
}
