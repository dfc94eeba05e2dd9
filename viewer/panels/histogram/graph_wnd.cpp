/*
 * Paints a graph off screen and copies it to the window in one step. Render fixes the order: frame
 * and labels, then Calibrate, then DrawData and DrawAxes, so both drawing hooks can rely on scales
 * computed for the current plot rectangle. The hooks are empty here; the ranges and the data flag
 * live in this base for subclasses to fill.
 */
#include "panels/histogram/graph_wnd.h"

#include "panels/histogram/dib_raster32.h"

#include <string_view>

IMPLEMENT_DYNAMIC(CGraphWnd, CWnd)

BEGIN_MESSAGE_MAP(CGraphWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CGraphWnd::DrawData(CDC&, const CRect&) {}

void CGraphWnd::DrawAxes(CDC&, const CRect&) {}

void CGraphWnd::Calibrate(const CRect&) {}

void CGraphWnd::ClearData() {
    m_bHasData = FALSE;
    m_nXMin = kInitialXMin;
    m_nXMax = kInitialXMax;
    m_nYMin = kInitialYMin;
    // The lowest int, so that the first peak afterwards lies above it and sets the axis anew.
    m_nYMax = kInitialYMax;
}

void CGraphWnd::Show(BOOL bShow) {
    m_bVisible = bShow;
    if (m_hWnd)
        ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CGraphWnd::SetLabels(const CString& strYLabel, const CString& strXLabel) {
    m_strYLabel = strYLabel;
    m_strXLabel = strXLabel;
}

CRect CGraphWnd::PlotRect(const CRect& rcClient) {
    // A client of 400 by 300 leaves a plot from (59, 12) to (373, 276).
    return CRect(rcClient.left + 59, rcClient.top + 12, rcClient.right - 27, rcClient.bottom - 24);
}

void CGraphWnd::CreateGraphFont(CFont& font, int nEscapement) {
    LOGFONTW lf{};
    lf.lfHeight = 9;
    lf.lfEscapement = nEscapement;
    lf.lfOrientation = nEscapement;
    lf.lfWeight = FW_NORMAL;
    const std::u16string_view face = u"Arial";
    // The zeroed structure supplies the terminator.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    font.CreateFontIndirect(&lf);
}

BOOL CGraphWnd::OnEraseBkgnd(CDC*) {
    // OnPaint copies a bitmap as large as the client area, so erasing first would only flicker.
    return TRUE;
}

void CGraphWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    // Declared after memory, so destroyed before it: the bitmap is deselected while the context
    // still exists.
    CDIBRaster32 raster;
    if (!raster.Create(memory, client.Width(), client.Height()))
        return;
    Render(memory, client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
}

void CGraphWnd::Render(CDC& dc, const CRect& rcClient) {
    CBrush frame(m_crFrame);
    ::FrameRect(dc, &rcClient, frame);
    DrawLabels(dc, rcClient);
    const CRect plot = PlotRect(rcClient);
    Calibrate(plot);
    DrawData(dc, plot);
    DrawAxes(dc, plot);
}

// The title at the top, the horizontal label at the bottom, the vertical one up the left side.
void CGraphWnd::DrawLabels(CDC& dc, const CRect& rcClient) {
    CFont font, rotated;
    CreateGraphFont(font);
    CreateGraphFont(rotated, 900);
    CFont* pOld = dc.SelectObject(&font);
    dc.SetTextColor(m_crText);
    dc.SetBkMode(TRANSPARENT);
    CRect box = rcClient;
    ::DrawTextW(dc, m_strTitle, -1, &box, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    box = rcClient;
    ::DrawTextW(dc, m_strXLabel, -1, &box, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
    SIZE label{};
    ::GetTextExtentPoint32W(dc, m_strYLabel, m_strYLabel.GetLength(), &label);
    dc.SelectObject(&rotated);
    // At 900 tenths of a degree text runs upwards from its start, so it begins half its length
    // below the middle: height 300 and length 60 give 180.
    dc.TextOut(rcClient.left + 2, rcClient.top + (rcClient.Height() + label.cx) / 2, m_strYLabel);
    dc.SelectObject(pOld);
}
