// CGraphWnd: a graph window with a title, axis labels and automatic axes, painted through an
// off-screen bitmap. Subclasses draw the data and the axes.
#pragma once

#include <afxwin.h>

#include <climits>

class CGraphWnd : public CWnd {
    DECLARE_DYNAMIC(CGraphWnd)
public:
    CGraphWnd() = default;

    virtual void DrawData(CDC& dc, const CRect& rcPlot);
    virtual void DrawAxes(CDC& dc, const CRect& rcPlot);
    virtual void Calibrate(const CRect& rcPlot);
    // No data ("NO DATA" is drawn) and the ranges back at their first values.
    virtual void ClearData();
    virtual void Show(BOOL bShow);

    BOOL HasData() const { return m_bHasData; }
    BOOL IsShown() const { return m_bVisible; }
    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(const CString& strTitle) { m_strTitle = strTitle; }
    void SetLabels(const CString& strYLabel, const CString& strXLabel);
    int GetYMax() const { return m_nYMax; }
    double GetYScale() const { return m_dYScale; }
    double GetYOffset() const { return m_dYOffset; }

    // The plot rectangle of a client rectangle: room for the labels around it.
    static CRect PlotRect(const CRect& rcClient);
    // The graph's font: "Arial" 9 pixels high, rotated by nEscapement tenths of a degree.
    static void CreateGraphFont(CFont& font, int nEscapement = 0);

protected:
    // Everything but the copy to the screen.
    void Render(CDC& dc, const CRect& rcClient);
    void DrawLabels(CDC& dc, const CRect& rcClient);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    CString m_strTitle, m_strYLabel, m_strXLabel;
    BOOL m_bHasData = FALSE;
    COLORREF m_crAxis = RGB(255, 255, 255);
    COLORREF m_crFrame = RGB(255, 0, 0);
    COLORREF m_crBar = RGB(255, 255, 0);
    COLORREF m_crText = RGB(0, 255, 0);
    int m_nXMin = kInitialXMin, m_nXMax = kInitialXMax;
    int m_nYMin = kInitialYMin, m_nYMax = kInitialYMax;
    double m_dXScale = 1.0, m_dYScale = 1.0;
    double m_dXStep = 1.0, m_dYStep = 1.0;
    double m_dXOffset = 0, m_dYOffset = 0;
    BOOL m_bVisible = TRUE;

    static constexpr int kInitialXMin = 0, kInitialXMax = 128;
    static constexpr int kInitialYMin = 0, kInitialYMax = INT_MIN;
};
