/*
 * Hosts the histogram graphs as child windows in a scrolling view and feeds them frames. OnUpdate
 * either clears them or passes an image-ready frame to CountFrame, which decodes a private copy,
 * lets CHistoGraph count it and redraws the graphs at once. LayoutGraphs stacks the children by
 * the scroll position and runs after creation, sizing, scrolling and a counted frame. The view
 * owns the graphs through its vector.
 */
#include "panels/histogram/graph_view.h"

#include "live/frame_holder.h"
#include "panels/histogram/histogram_resource.h"
#include "view/view_hints.h"

#include "resource.h"

#include <algorithm>
#include <memory>
#include <new>

IMPLEMENT_DYNCREATE(CGraphView, CScrollView)

BEGIN_MESSAGE_MAP(CGraphView, CScrollView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

const int kMinGraphWidth = 300;

} // namespace

int CGraphView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CScrollView::OnCreate(lpCreateStruct) == -1)
        return -1;
    CreateGraphs();
    return 0;
}

void CGraphView::CreateGraphs() {
    static const char16_t* const kNames[] = {u"R ", u"G ", u"B "};
    CString yLabel, xLabel;
    yLabel.LoadString(IDS_GRAPH_PIXELS);
    xLabel.LoadString(IDS_GRAPH_SIGNAL);
    for (int i = 0; i < 3; ++i) {
        auto pGraph = std::make_unique<CHistoGraph>(i);
        CString title;
        title.Format(u"Histogram - %s", kNames[i]);
        pGraph->SetTitle(title);
        pGraph->SetLabels(yLabel, xLabel);
        // A graph whose window fails is dropped, and CountFrame then does nothing, since it needs
        // all three.
        if (!pGraph->Create(nullptr, u"Graph", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                            CRect(0, 0, 100, 100), this, 0))
            continue;
        m_Graphs.push_back(std::move(pGraph));
    }
    LayoutGraphs();
}

// Every graph as wide as the view, at least 300 pixels, and three quarters as high; stacked
// from the top of the scrolled area. The scroll sizes may show or hide a scroll bar, which changes
// the width the graphs follow: they are laid out again until it stays.
void CGraphView::LayoutGraphs() {
    // SetScrollSizes can send WM_SIZE, and OnSize calls back in here; the flag stops that nesting.
    if (m_bLayingOut || !m_hWnd)
        return;
    m_bLayingOut = true;
    CRect client;
    GetClientRect(&client);
    // Three passes at most, so a scroll bar that keeps coming and going cannot loop for ever.
    for (int pass = 0; pass < 3; ++pass) {
        const int width = std::max(client.Width(), kMinGraphWidth);
        // A view 200 wide gives graphs of 300 by 225, one 650 wide gives 650 by 487.
        const int height = int(width / 1.3333333333333);
        const CPoint scroll = GetScrollPosition();
        int y = 0;
        for (const auto& pGraph : m_Graphs) {
            // A hidden graph takes no height, so the next ones move up.
            const int h = pGraph->IsShown() ? height : 0;
            // Child positions are relative to the client area, so the scroll offset is taken off.
            pGraph->MoveWindow(-scroll.x, y - scroll.y, width, h);
            y += h;
        }
        SetScrollSizes(MM_TEXT, CSize(width, y));
        CRect now;
        GetClientRect(&now);
        if (now.Width() == client.Width())
            break;
        client = now;
    }
    m_bLayingOut = false;
}

void CGraphView::OnSize(UINT nType, int cx, int cy) {
    CScrollView::OnSize(nType, cx, cy);
    LayoutGraphs();
}

BOOL CGraphView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
    const BOOL bScrolled = CScrollView::OnScrollBy(sizeScroll, bDoScroll);
    if (bScrolled && bDoScroll)
        LayoutGraphs();
    return bScrolled;
}

BOOL CGraphView::OnEraseBkgnd(CDC*) {
    // No erasing, which would flicker: the graphs paint themselves and OnDraw fills what lies
    // outside the scrolled area.
    return TRUE;
}

void CGraphView::OnDraw(CDC* pDC) {
    CBrush black(RGB(0, 0, 0));
    FillOutsideRect(pDC, &black);
}

void CGraphView::OnUpdate(CView*, LPARAM, CObject* pHint) {
    if (!pHint) {
        for (const auto& pGraph : m_Graphs) {
            pGraph->ClearData();
            pGraph->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        return;
    }
    if (!pHint->IsKindOf(RUNTIME_CLASS(CImageReadyHint)))
        return;
    if (const CFrameHolder* pHolder = static_cast<CImageReadyHint*>(pHint)->m_pHolder)
        CountFrame(*pHolder);
}

void CGraphView::CountFrame(const CFrameHolder& holder) {
    if (m_Graphs.size() != 3)
        return;
    CFrameHolder copy;
    copy.m_Lut = holder.m_Lut;
    copy.m_bLutEnabled = holder.m_bLutEnabled;
    copy.m_CameraData = holder.m_CameraData;
    copy.m_Csc = holder.m_Csc;
    copy.CopyFrom(holder);
    const ORVSDI_CameraData& camera = copy.m_CameraData;
    // A copy with fewer raw bytes than the decoder needs as input must not get past here.
    if (!copy.m_pRaw || CFrameHolder::DecodeInputBytes(camera) > copy.m_nRawSize)
        return;
    const ORVSDI_LUT* pLut = copy.m_bLutEnabled ? &copy.m_Lut : nullptr;
    int stride = 0;
    // Without an output buffer the first call only yields the stride, from which the buffer size
    // follows.
    ORVSDI_Decode(&camera, copy.m_pRaw, nullptr, &stride, camera.PixelFormat, &copy.m_Csc, pLut);
    if (stride <= 0)
        return;
    const size_t size = size_t(camera.CameraStatus.Height) * size_t(stride);
    std::unique_ptr<BYTE[]> decoded(new (std::nothrow) BYTE[size]());
    if (!decoded || ORVSDI_Decode(&camera, copy.m_pRaw, decoded.get(), &stride, camera.PixelFormat,
                                  &copy.m_Csc, pLut) != ORVSDI_STATUS_OK)
        return;
    CHistoGraph* graphs[3] = {Graph(0), Graph(1), Graph(2)};
    CHistoGraph::ComputeHistograms(decoded.get(), stride, camera, graphs);
    for (CHistoGraph* pGraph : graphs)
        pGraph->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    LayoutGraphs();
}

// The live view forgets the window.
void CGraphView::OnDestroy() {
    // The main window may already be gone when the program closes. SendMessage has the notice
    // handled before the base handler runs.
    if (CWnd* pMain = AfxGetMainWnd(); pMain && pMain->m_hWnd)
        pMain->SendMessage(WM_COMMAND, ID_HISTOGRAM_CLOSED, 0);
    CScrollView::OnDestroy();
}
