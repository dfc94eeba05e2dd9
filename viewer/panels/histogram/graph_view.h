// CGraphView: the histogram window's pane. Three histograms (red, green, blue or Y, Cb, Cr) of
// the current frame, stacked at a width of at least 300 pixels, scrolled when they do not fit.
#pragma once

#include "panels/histogram/histo_graph.h"

#include <afxwin.h>

#include <memory>
#include <vector>

class CFrameHolder;

// The profile section of the histogram window's place.
inline constexpr WCHAR kHistoFrameSection[] = u"HistoFrame";

class CGraphView : public CScrollView {
    DECLARE_DYNCREATE(CGraphView)
public:
    CGraphView() = default;

    // A NULL hint clears the graphs; an image-ready hint counts the holder's frame.
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;
    BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE) override;

    void CreateGraphs();
    void LayoutGraphs();
    CHistoGraph* Graph(int i) const { return m_Graphs[size_t(i)].get(); }

protected:
    // Decodes a copy of the holder's frame and counts it; the graphs keep their last state when
    // the copy is short or the decode fails.
    void CountFrame(const CFrameHolder& holder);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::unique_ptr<CHistoGraph>> m_Graphs;
    bool m_bLayingOut = false;
};
