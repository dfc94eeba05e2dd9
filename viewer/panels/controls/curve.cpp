/*
 * Keeps a curve as pixel points sorted by x and turns it into level pairs on request. Mouse input
 * and whole tables both end up in Store, which holds one point per x, so a later point replaces an
 * earlier one. Pixel y grows downwards, so output 0 lies at the bottom. The gamma curve also keeps
 * its level table and answers from that, using the pixels only for drawing.
 */
#include "curve.h"

#include <algorithm>

QlCurve::QlCurve(COLORREF penColor, int penWidth, const RECT& area, int levels)
    : m_crPen(penColor), m_nPenWidth(penWidth), m_rcArea(area), m_nLevels(levels) {
    // The constructor stores just the end points. A QlPower has an empty table, and so returns no
    // pairs, until SetGamma is called.
    Store({0, Height()});
    Store({Width(), 0});
}

void QlCurve::Reset() {
    m_Points.clear();
    Store({0, Height()});
    Store({Width(), 0});
    // The call is virtual: a QlPower rebuilds its table and points here, a QlPencil only records
    // the number.
    SetGamma(1.0);
}

void QlCurve::OnLButtonDown(CPoint point) {
    m_bDragging = true;
    Store({point.x, point.y});
    m_nLastX = point.x;
}

void QlCurve::OnDrag(CPoint point) {
    if (!m_bDragging)
        return;
    // Both far edges count as inside because the end points lie on them. Leaving the area does not
    // end the drag, and m_nLastX keeps the last point inside.
    bool inside = point.x >= 0 && point.x <= Width() && point.y >= 0 && point.y <= Height();
    if (!inside)
        return;
    if (point.x != m_nLastX) {
        int low = std::min(point.x, m_nLastX), high = std::max(point.x, m_nLastX);
        // Removes the old points strictly between the two positions, so a fast stroke leaves none
        // behind: from 10 to 14 it drops 11 to 13. With equal positions the two bounds could be in
        // reverse order, which erase does not allow, hence the test above.
        m_Points.erase(m_Points.upper_bound(low), m_Points.lower_bound(high));
    }
    Store({point.x, point.y});
    m_nLastX = point.x;
}

void QlCurve::OnLButtonUp(CPoint) {
    m_bDragging = false;
}

std::vector<ql::LevelPair> QlCurve::GetPoints() const {
    std::vector<ql::LevelPair> pairs;
    pairs.reserve(m_Points.size());
    for (const auto& [x, point] : m_Points)
        pairs.push_back(ql::PixelToLevel(point, Width(), Height(), m_nLevels));
    return pairs;
}

void QlCurve::SetLUT(const std::vector<uint32_t>& levels) {
    // A whole table replaces the curve: earlier points would mix into it where the window has
    // more pixels than the table has levels.
    if (levels.size() == size_t(m_nLevels)) {
        m_Points.erase(m_Points.begin(), m_Points.lower_bound(Width()));
        Store({Width(), 0});
    }
    // With 512 pixels and 256 levels, level i lands on pixel 2i. With fewer pixels than levels
    // several share an x and the last one stays.
    for (size_t i = 0; i < levels.size(); ++i)
        Store(ql::LevelToPixel(int(i), levels[i], Width(), Height(), m_nLevels));
}

void QlCurve::DrawPolyline(CDC& dc) const {
    std::vector<POINT> points;
    points.reserve(m_Points.size());
    for (const auto& [x, point] : m_Points)
        points.push_back({point.x, point.y});
    CPen pen(PS_SOLID, m_nPenWidth, m_crPen);
    CPen* old = dc.SelectObject(&pen);
    ::Polyline(dc, points.data(), int(points.size()));
    // The pen must be deselected before its destructor deletes it.
    dc.SelectObject(old);
}

QlPower::QlPower(COLORREF penColor, int penWidth, const RECT& area, int levels)
    : QlCurve(penColor, penWidth, area, levels) {}

void QlPower::SetGamma(double gamma) {
    m_dGamma = gamma;
    m_Table = ql::GammaTable(m_nLevels, gamma);
    int width = Width(), height = Height();
    if (width <= 0 || m_nLevels <= 0)
        return;
    // Every second pixel is enough for the polyline. With W = 200, H = 100, N = 256 and gamma 1, x
    // = 100 reads table[128] = 128 and gives y = 100 - 50 - 1 = 49. The final 1 puts level 0 on
    // the last visible row.
    for (int x = 0; x < width; x += 2) {
        int level = m_Table[size_t((long long)x * m_nLevels / width)];
        Store({x, height - (height * level) / m_nLevels - 1});
    }
}

// Returns the N table entries themselves, so the result does not suffer from pixel rounding.
std::vector<ql::LevelPair> QlPower::GetPoints() const {
    std::vector<ql::LevelPair> pairs;
    pairs.reserve(m_Table.size());
    for (size_t i = 0; i < m_Table.size(); ++i)
        pairs.push_back({int(i), int(m_Table[i])});
    return pairs;
}
