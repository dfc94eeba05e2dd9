// QlCurve: one curve of the curve editor, kept as points in the curve window's pixels; QlPencil
// is drawn freehand, QlPower follows a gamma table.
#pragma once

#include "curve_math.h"

#include <afxwin.h>

#include <vector>

class QlCurve {
public:
    // area: the curve window's client rectangle; levels: N, the table's length.
    QlCurve(COLORREF penColor, int penWidth, const RECT& area, int levels);
    virtual ~QlCurve() = default;

    // The identity line from (0, H) to (W, 0), then gamma 1.0.
    virtual void Reset();
    virtual void OnLButtonDown(CPoint point);
    virtual void OnDrag(CPoint point);
    virtual void OnLButtonUp(CPoint point);
    virtual bool IsDragging() const { return m_bDragging; }
    virtual void Draw(CDC& dc) const = 0;
    // The points as level pairs in input order.
    virtual std::vector<ql::LevelPair> GetPoints() const;
    // Levels in input order become points; the right end point stays.
    virtual void SetLUT(const std::vector<uint32_t>& levels);
    virtual void SetGamma(double gamma) { m_dGamma = gamma; }

    void CopyPoints(const QlCurve& other) { m_Points = other.m_Points; }
    const ql::PointMap& Points() const { return m_Points; }
    double Gamma() const { return m_dGamma; }

protected:
    void DrawPolyline(CDC& dc) const;
    int Width() const { return m_rcArea.right; }
    int Height() const { return m_rcArea.bottom; }
    void Store(const ql::PixelPoint& point) { m_Points[point.x] = point; }

    COLORREF m_crPen;
    int m_nPenWidth;
    CRect m_rcArea;
    bool m_bDragging = false;
    ql::PointMap m_Points;
    int m_nLastX = 0;
    int m_nLevels;
    double m_dGamma = 1.0;
};

class QlPencil : public QlCurve {
public:
    using QlCurve::QlCurve;
    void Draw(CDC& dc) const override { DrawPolyline(dc); }
};

class QlPower : public QlCurve {
public:
    QlPower(COLORREF penColor, int penWidth, const RECT& area, int levels);

    void OnLButtonDown(CPoint) override {}
    void OnDrag(CPoint) override {}
    void OnLButtonUp(CPoint) override {}
    void Draw(CDC& dc) const override { DrawPolyline(dc); }
    std::vector<ql::LevelPair> GetPoints() const override;
    void SetLUT(const std::vector<uint32_t>&) override {}
    void SetGamma(double gamma) override;

private:
    std::vector<uint16_t> m_Table;
};
