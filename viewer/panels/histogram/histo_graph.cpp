/*
 * Keeps one channel's histogram and draws it as bars with ticks. SetHistogram takes the arrays and
 * has PrepareData settle the axis ranges; on each paint Calibrate turns the ranges into values per
 * pixel and tick steps, DrawData draws the bars and DrawAxes the ticks over them. Storing new data
 * does not repaint, so the caller has to redraw.
 */
#include "panels/histogram/histo_graph.h"

#include "panels/histogram/graph_scale.h"
#include "panels/histogram/graph_view.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CHistoGraph, CGraphWnd)

BEGIN_MESSAGE_MAP(CHistoGraph, CGraphWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

bool PositiveFinite(double d) {
    return d > 0 && std::isfinite(d);
}

} // namespace

void CHistoGraph::SetHistogram(std::vector<Ipp32s> levels, std::vector<Ipp32s> counts,
                               const CString& strName) {
    // The shorter length bounds the loops; it is taken before the vectors are moved from.
    m_nLevels = int(std::min(levels.size(), counts.size()));
    m_Levels = std::move(levels);
    m_Counts = std::move(counts);
    m_strTitle.Format(u"Histogram - %s", static_cast<LPCWSTR>(strName));
    PrepareData();
    m_bHasData = TRUE;
}

void CHistoGraph::PrepareData() {
    int nPeak = 0;
    // The first and last bins are left out, as in DrawBars, so a spike there does not set the
    // axis. On the logarithmic scale the counts are replaced in place, so this may run only once
    // per SetHistogram.
    for (int k = 1; k + 1 < m_nLevels; ++k) {
        if (m_bLogDisplay)
            m_Counts[size_t(k)] = LogCount(m_Counts[size_t(k)]);
        nPeak = std::max(nPeak, int(m_Counts[size_t(k)]));
    }
    m_nYMin = 0;
    bool bChanged = false;
    // The axis shrinks only when the peak falls below 60 % of its top.
    if (nPeak < 0.6 * m_nYMax) {
        // A peak of 500 under a top of 1000 ends at 600, while 700 keeps 1000.
        m_nYMax = nPeak;
        bChanged = true;
    }
    // Also the way out of the cleared state, whose top is INT_MIN.
    if (m_nYMax < nPeak) {
        m_nYMax = nPeak;
        bChanged = true;
    }
    if (bChanged)
        m_nYMax = RoundUpAxisTop(m_nYMax, m_nYMin);
    m_nXMin = 0;
    m_nXMax = m_nLevels;
}

void CHistoGraph::Calibrate(const CRect& rcPlot) {
    // Values per pixel: 1024 levels over 314 pixels give 3.26, and the step of 100 then puts ticks
    // nearly 31 pixels apart.
    m_dXScale = double(m_nXMax - m_nXMin) / rcPlot.Width();
    m_dYScale = double(m_nYMax - m_nYMin) / rcPlot.Height();
    m_dXStep = TickStep(m_dXScale, 22.5, 125, 1000);
    // A logarithmic decade is 100 units, so its ticks fall on decades.
    m_dYStep = m_bLogDisplay ? 100 : TickStep(m_dYScale, 27, 22.5, 100000);
    m_dXOffset = FiniteRatio(m_nXMin, m_dXScale);
    m_dYOffset = FiniteRatio(m_nYMin, m_dYScale);
}

void CHistoGraph::DrawData(CDC& dc, const CRect& rcPlot) {
    if (!m_bHasData) {
        CRect box = rcPlot;
        ::DrawTextW(dc, u"NO DATA", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    CBrush axis(m_crAxis);
    ::FrameRect(dc, &rcPlot, axis);
    // The count range is empty when the inner bins are all 0; the frame then stands alone.
    if (m_nYMax > m_nYMin && m_nXMax > m_nXMin)
        DrawBars(dc, rcPlot);
}

void CHistoGraph::DrawBars(CDC& dc, const CRect& rcPlot) {
    const double lx = FiniteRatio(rcPlot.Width(), m_nXMax - m_nXMin);
    const double ly = FiniteRatio(rcPlot.Height(), double(m_nYMax) - m_nYMin);
    CPen pen(PS_SOLID, 0, m_crBar);
    CBrush brush(m_crBar);
    CPen* pOldPen = dc.SelectObject(&pen);
    CBrush* pOldBrush = dc.SelectObject(&brush);
    int nLeft = rcPlot.left;
    const int nLast = std::min(m_nXMax - 1, m_nXMin + m_nLevels);
    for (int i = m_nXMin + 1; i < nLast; ++i) {
        // The right edge lies one past the level's pixel: lx = 2 and level 10 give left + 21.
        int nRight = int(m_Levels[size_t(i - m_nXMin)] * lx) + rcPlot.left + 1;
        const double height = double(m_Counts[size_t(i)]) - m_nYMin;
        // A count of 300 under a top of 600 in a plot 264 high rises 132 pixels; an empty bin gets
        // no bar.
        const int nTop = height < 1 ? rcPlot.bottom : rcPlot.bottom - int(height * ly);
        // Where several levels share a pixel, the bar would have no width and is widened by one.
        // The next bar still starts at the unwidened edge, so the widening does not add up.
        const int nEdge = nRight;
        if (nRight == nLeft)
            ++nRight;
        if (nTop < rcPlot.bottom)
            dc.Rectangle(nLeft, nTop, nRight, rcPlot.bottom);
        nLeft = nEdge;
    }
    dc.SelectObject(pOldBrush);
    dc.SelectObject(pOldPen);
}

std::vector<CHistoGraph::Tick> CHistoGraph::XTicks(const CRect& rcPlot) const {
    std::vector<Tick> ticks;
    // A step of zero would make the loop endless, and a plot without width gives an infinite
    // scale; both yield no ticks.
    if (!PositiveFinite(m_dXScale) || !PositiveFinite(m_dXStep))
        return ticks;
    for (double v = m_nXMin; v <= m_nXMax; v += m_dXStep) {
        Tick tick{int(v / m_dXScale - m_dXOffset) + rcPlot.left, CString()};
        tick.strLabel.Format(u"%i", int(v));
        ticks.push_back(tick);
    }
    return ticks;
}

std::vector<CHistoGraph::Tick> CHistoGraph::YTicks(const CRect& rcPlot) const {
    std::vector<Tick> ticks;
    if (m_nYMax <= m_nYMin || !PositiveFinite(m_dYScale) || !PositiveFinite(m_dYStep))
        return ticks;
    for (double v = m_nYMin; v <= m_nYMax; v += m_dYStep) {
        Tick tick{rcPlot.bottom - int(v / m_dYScale - m_dYOffset), CString()};
        // One decade per 100 on the logarithmic axis.
        tick.strLabel.Format(u"%i", m_bLogDisplay ? PowerOfTen(int(v) / 100) : int(v));
        ticks.push_back(tick);
    }
    return ticks;
}

void CHistoGraph::DrawAxes(CDC& dc, const CRect& rcPlot) {
    if (!m_bHasData)
        return;
    CPen pen(PS_SOLID, 0, m_crAxis);
    CFont font;
    CreateGraphFont(font);
    CPen* pOldPen = dc.SelectObject(&pen);
    CFont* pOldFont = dc.SelectObject(&font);
    dc.SetTextColor(m_crAxis);
    dc.SetBkMode(TRANSPARENT);
    for (const Tick& tick : XTicks(rcPlot)) {
        dc.MoveTo(tick.nPos, rcPlot.top);
        dc.LineTo(tick.nPos, rcPlot.top + 4);
        dc.MoveTo(tick.nPos, rcPlot.bottom);
        dc.LineTo(tick.nPos, rcPlot.bottom - 4);
        // The labels use the margins PlotRect leaves: 12 of the 24 pixels below, and columns 51 to
        // 2 of the 59 at the left.
        CRect box(tick.nPos - 25, rcPlot.bottom, tick.nPos + 25, rcPlot.bottom + 12);
        ::DrawTextW(dc, tick.strLabel, -1, &box, DT_CENTER | DT_TOP | DT_SINGLELINE);
    }
    for (const Tick& tick : YTicks(rcPlot)) {
        dc.MoveTo(rcPlot.left, tick.nPos);
        dc.LineTo(rcPlot.left + 4, tick.nPos);
        dc.MoveTo(rcPlot.right, tick.nPos);
        dc.LineTo(rcPlot.right - 4, tick.nPos);
        CRect box(rcPlot.left - 51, tick.nPos - 6, rcPlot.left - 2, tick.nPos + 6);
        ::DrawTextW(dc, tick.strLabel, -1, &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectObject(pOldFont);
    dc.SelectObject(pOldPen);
}

// Saved by each graph: the frame window is its parent's parent.
void CHistoGraph::OnDestroy() {
    CWnd* pView = GetParent();
    CWnd* pFrame = pView ? pView->GetParent() : nullptr;
    // Without a grandparent window nothing is saved.
    if (pFrame) {
        CRect rect;
        pFrame->GetWindowRect(&rect);
        CWinApp* pApp = AfxGetApp();
        pApp->WriteProfileInt(kHistoFrameSection, u"left", rect.left);
        pApp->WriteProfileInt(kHistoFrameSection, u"top", rect.top);
        pApp->WriteProfileInt(kHistoFrameSection, u"right", rect.right);
        pApp->WriteProfileInt(kHistoFrameSection, u"bottom", rect.bottom);
    }
    CGraphWnd::OnDestroy();
}
