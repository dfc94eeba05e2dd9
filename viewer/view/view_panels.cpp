// The view's hex-dump panel and histogram window: made on first use, shown and hidden by their
// commands.
#include "frame/main_frame.h"
#include "panels/histogram/graph_view.h"
#include "view/child_view.h"

#include "resource.h"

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

// A mini frame at its stored place with a graph view as its pane.
bool CChildView::CreateHistogram() {
    if (m_pHistoFrame)
        return true;
    CWinApp* pApp = AfxGetApp();
    const CRect rect(int(pApp->GetProfileInt(kHistoFrameSection, u"left", 0)),
                     int(pApp->GetProfileInt(kHistoFrameSection, u"top", 0)),
                     int(pApp->GetProfileInt(kHistoFrameSection, u"right", 220)),
                     int(pApp->GetProfileInt(kHistoFrameSection, u"bottom", 500)));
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
    if (CMainFrame* pMain = MainFrame())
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
