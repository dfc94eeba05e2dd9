/*
 * Hosts the curves, paints the current one and feeds it the mouse. Create stores the settings, and
 * OnCreate then builds the curves from them and from the client size at that moment. m_pCurve
 * points into m_Curves, which owns the objects. Edits go to the current curve, while a reset
 * reaches all of them. GetLUT turns the current curve into a full table.
 */
#include "curve_wnd.h"

#include "window_class.h"

BEGIN_MESSAGE_MAP(QlCurveWnd, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

QlCurveWnd::QlCurveWnd() {
    // CreateEx needs the class name to be registered already.
    ql::EnsureWindowClass(kClassName);
}

BOOL QlCurveWnd::Create(const RECT& rect, CWnd* pParent, UINT nID, UINT nKinds, int nLevels,
                        COLORREF crBackground, COLORREF crGrid) {
    // The settings must be in place before CreateEx, because WM_CREATE arrives inside that call
    // and OnCreate reads them.
    m_nKinds = nKinds;
    m_nLevels = nLevels;
    m_crBackground = crBackground;
    m_crGrid = crGrid;
    return CreateEx(0, kClassName, nullptr, WS_CHILD | WS_VISIBLE, rect, pParent, nID);
}

int QlCurveWnd::OnCreate(LPCREATESTRUCT) {
    CRect area;
    GetClientRect(&area);
    if (m_nKinds & QL_KIND_GAMMA) {
        auto power = std::make_unique<QlPower>(RGB(0, 0, 0), 1, area, m_nLevels);
        // Needed to fill the table, which the constructor leaves empty.
        power->SetGamma(1.0);
        m_Curves[QL_CURVE_GAMMA] = std::move(power);
    }
    if (m_nKinds == 0 || (m_nKinds & QL_KIND_PENCIL))
        m_Curves[QL_CURVE_PENCIL] = std::make_unique<QlPencil>(RGB(0, 0, 0), 1, area, m_nLevels);
    // The map is sorted by kind code, so Gamma comes before Pencil. The mask must be 0 or hold at
    // least one known bit, as begin() needs an element.
    m_nKind = m_Curves.begin()->first;
    m_pCurve = m_Curves.begin()->second.get();
    return 0;
}

QlCurve* QlCurveWnd::CurveOfKind(int kind) const {
    auto it = m_Curves.find(kind);
    return it == m_Curves.end() ? nullptr : it->second.get();
}

// A kind that has no curve is still recorded in m_nKind, but the previous curve stays current.
void QlCurveWnd::SetCurveType(int kind) {
    int previous = m_nKind;
    QlCurve* previousCurve = m_pCurve;
    m_nKind = kind;
    if (QlCurve* curve = CurveOfKind(kind))
        m_pCurve = curve;
    QlCurve* pencil = CurveOfKind(QL_CURVE_PENCIL);
    // Going from Gamma to Pencil lets the user go on drawing from the gamma shape, and replaces
    // earlier pencil strokes. Going back copies nothing.
    if (kind != previous && pencil && previousCurve && previousCurve != pencil)
        pencil->CopyPoints(*previousCurve);
    Invalidate();
}

void QlCurveWnd::ResetCurves() {
    for (auto& [kind, curve] : m_Curves)
        curve->Reset();
    Invalidate();
}

// Only the current curve is affected; a Pencil records the number and keeps its shape.
void QlCurveWnd::SetGamma(double gamma) {
    if (m_pCurve)
        m_pCurve->SetGamma(gamma);
    Invalidate();
}

std::vector<uint32_t> QlCurveWnd::GetLUT() const {
    if (!m_pCurve)
        return {};
    return ql::TableFromPairs(m_pCurve->GetPoints(), m_nLevels);
}

void QlCurveWnd::SetLUT(const std::vector<uint32_t>& levels) {
    if (m_pCurve)
        m_pCurve->SetLUT(levels);
    Invalidate();
}

BOOL QlCurveWnd::OnEraseBkgnd(CDC*) {
    // Reporting the background as erased avoids flicker, since OnPaint fills the whole client
    // area.
    return TRUE;
}

void QlCurveWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_crBackground);
    int width = client.Width(), height = client.Height();
    CPen grid(PS_SOLID, 1, m_crGrid);
    CPen* old = dc.SelectObject(&grid);
    // Quarter lines use integer division: a width of 202 puts them at 50, 100 and 150.
    for (int k = 1; k <= 3; ++k) {
        dc.MoveTo(k * (width / 4), 0);
        dc.LineTo(k * (width / 4), height);
        dc.MoveTo(0, k * (height / 4));
        dc.LineTo(width, k * (height / 4));
    }
    dc.SelectObject(old);
    CBrush black(RGB(0, 0, 0));
    ::FrameRect(dc, &client, black);
    if (m_pCurve)
        m_pCurve->Draw(dc);
}

void QlCurveWnd::OnLButtonDown(UINT, CPoint point) {
    if (m_pCurve)
        m_pCurve->OnLButtonDown(point);
    // Capture keeps the moves and the button release coming when the mouse leaves the window, so a
    // drag is properly ended.
    SetCapture();
}

void QlCurveWnd::OnMouseMove(UINT, CPoint point) {
    if (!m_pCurve || !m_pCurve->IsDragging())
        return;
    m_pCurve->OnDrag(point);
    RedrawWindow();
}

void QlCurveWnd::OnLButtonUp(UINT, CPoint point) {
    if (m_pCurve)
        m_pCurve->OnLButtonUp(point);
    ::ReleaseCapture();
    RedrawWindow();
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, GetDlgCtrlID(), 0);
}
