// The view's hex-dump panel and histogram window: made on first use, shown and hidden by their
// commands.
#include "frame/main_frame.h"
#include "panels/histogram/graph_view.h"
#include "view/child_view.h"

#include "resource.h"

#include <algorithm>
#include <climits>

namespace {

// The window's place at first start: graphs this wide show their axis labels apart.
constexpr int kFirstGraphWidth = 400;
constexpr double kGraphAspect = 1.3333333333333;
constexpr int kGraphs = 3;

bool StoredHistogramRect(CRect& rect) {
    CWinApp* pApp = AfxGetApp();
    const UINT missing = UINT(INT_MIN);
    const UINT sides[] = {pApp->GetProfileInt(kHistoFrameSection, u"left", missing),
                          pApp->GetProfileInt(kHistoFrameSection, u"top", missing),
                          pApp->GetProfileInt(kHistoFrameSection, u"right", missing),
                          pApp->GetProfileInt(kHistoFrameSection, u"bottom", missing)};
    if (std::find(std::begin(sides), std::end(sides), missing) != std::end(sides))
        return false;
    rect.SetRect(int(sides[0]), int(sides[1]), int(sides[2]), int(sides[3]));
    return true;
}

// At the top left of the main window's work area: the graphs kFirstGraphWidth wide, all of them
// when the work area is high enough, else with a vertical scroll bar.
void PlaceFirstHistogram(CMiniFrameWnd& frame, CWnd& graphs, HWND hMain) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(hMain, MONITOR_DEFAULTTONEAREST), &monitor);
    const CRect work(monitor.rcWork);
    CRect window, client;
    frame.GetWindowRect(&window);
    graphs.GetClientRect(&client);
    // The frame's and the view's edges, without the scroll bars the window's first size needs.
    const DWORD style = graphs.GetStyle();
    const int edgeX = window.Width() - client.Width() -
                      ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    const int edgeY = window.Height() - client.Height() -
                      ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    int width = edgeX + kFirstGraphWidth;
    int height = edgeY + kGraphs * int(kFirstGraphWidth / kGraphAspect);
    if (height > work.Height()) {
        height = work.Height();
        width += GetSystemMetrics(SM_CXVSCROLL);
    }
    frame.SetWindowPos(nullptr, work.left, work.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

bool CChildView::CreateHexDump() {
    if (m_HexDumpDlg.m_hWnd)
        return true;
    if (!m_HexDumpDlg.Create(CHexDumpDlg::IDD, this))
        return false;
    if (CMainFrame* pFrame = MainFrame())
        pFrame->AddFloatingWindow(m_HexDumpDlg.m_hWnd);
    return true;
}

void CChildView::OnHexDump() {
    if (!CreateHexDump())
        return;
    if (!m_HexDumpDlg.IsWindowVisible()) {
        m_HexDumpDlg.ShowWindow(SW_SHOW);
        return;
    }
    m_HexDumpDlg.ShowWindow(SW_HIDE);
    m_ptSelStart = CPoint(-1, -1);
    Invalidate();
}

void CChildView::OnUpdateHexDump(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_HexDumpDlg.m_hWnd && m_HexDumpDlg.IsWindowVisible());
}

// A mini frame at its stored place, or at first start sized for its graphs, with a graph view as
// its pane.
bool CChildView::CreateHistogram() {
    if (m_pHistoFrame)
        return true;
    CRect rect(0, 0, 220, 500);
    const bool stored = StoredHistogramRect(rect);
    CString caption;
    caption.LoadString(IDS_HISTOGRAM);
    auto* pFrame = new CMiniFrameWnd;
    if (!pFrame->CreateEx(0, nullptr, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | MFS_THICKFRAME,
                          rect, this)) {
        delete pFrame;
        return false;
    }
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CGraphView);
    auto* pView = static_cast<CGraphView*>(context.m_pNewViewClass->CreateObject());
    // A view whose window fails deletes itself.
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), pFrame,
                       AFX_IDW_PANE_FIRST, &context)) {
        pFrame->DestroyWindow();
        return false;
    }
    pFrame->RecalcLayout();
    m_pHistoFrame = pFrame;
    CMainFrame* pMain = MainFrame();
    if (!stored)
        PlaceFirstHistogram(*pFrame, *pView, pMain ? pMain->m_hWnd : m_hWnd);
    if (pMain)
        pMain->AddFloatingWindow(pFrame->m_hWnd);
    return true;
}

CGraphView* CChildView::HistogramView() const {
    if (!m_pHistoFrame)
        return nullptr;
    CWnd* pPane = m_pHistoFrame->GetDlgItem(AFX_IDW_PANE_FIRST);
    return pPane && pPane->IsKindOf(RUNTIME_CLASS(CGraphView)) ? static_cast<CGraphView*>(pPane)
                                                               : nullptr;
}

void CChildView::OnHistogram() {
    if (!CreateHistogram())
        return;
    m_pHistoFrame->ShowWindow(m_pHistoFrame->IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

void CChildView::OnUpdateHistogram(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_pHistoFrame && m_pHistoFrame->IsWindowVisible());
}

void CChildView::OnHistogramClosed() {
    m_pHistoFrame = nullptr;
}

// Under the display lock, as a new frame's update runs.
void CChildView::RefreshHistogram() {
    CMainFrame* pFrame = MainFrame();
    CGraphView* pGraphs = HistogramView();
    if (!pFrame || !pGraphs || !m_pHistoFrame->IsWindowVisible())
        return;
    WaitForSingleObject(pFrame->m_mtxDisplay, INFINITE);
    CImageReadyHint hint(&pFrame->m_Holder);
    pGraphs->OnUpdate(this, 0, &hint);
    ReleaseMutex(pFrame->m_mtxDisplay);
}
