// QlCurveWnd: the curve editor's drawing area. It owns one curve per enabled kind, draws the
// current one over a grid, and hands the mouse to it; a finished edit posts the parent
// WM_COMMAND(id, 0).
#pragma once

#include "curve.h"

#include <afxwin.h>

#include <map>
#include <memory>

// Curve kinds: their codes and the bits of a kinds mask.
enum : int { QL_CURVE_GAMMA = 1, QL_CURVE_PENCIL = 2 };
enum : UINT { QL_KIND_GAMMA = 0x1, QL_KIND_PENCIL = 0x2 };

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class QlCurveWnd : public CWnd {
public:
    static constexpr LPCTSTR kClassName = u"QlCurveWnd";

    QlCurveWnd();

    // nKinds: the kinds mask, 0 for Pencil only; nLevels: N.
    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID, UINT nKinds, int nLevels,
                COLORREF crBackground, COLORREF crGrid);

    // Makes kind k current; leaving another kind copies its points into the Pencil.
    void SetCurveType(int kind);
    int CurveType() const { return m_nKind; }
    void ResetCurves();
    void SetGamma(double gamma);
    std::vector<uint32_t> GetLUT() const;
    void SetLUT(const std::vector<uint32_t>& levels);
    QlCurve* Curve() const { return m_pCurve; }
    QlCurve* CurveOfKind(int kind) const;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    std::map<int, std::unique_ptr<QlCurve>> m_Curves;
    QlCurve* m_pCurve = nullptr;
    int m_nKind = QL_CURVE_GAMMA;
    int m_nLevels = 256;
    UINT m_nKinds = QL_KIND_GAMMA | QL_KIND_PENCIL;
    COLORREF m_crBackground = RGB(255, 255, 255);
    COLORREF m_crGrid = RGB(0, 0, 0);
};

#pragma GCC diagnostic pop
