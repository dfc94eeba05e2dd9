// CPoint, CSize and CRect: the geometry values of the window and drawing calls.
#pragma once

#include "velm/mfc/base.h"

// Adds constructors, arithmetic and comparison to the plain SIZE, POINT and RECT structs without
// adding data or virtual functions, so the objects can stand in for the structs in window and
// drawing calls. Plain structs convert back implicitly. A rectangle holds its edges, with right
// and bottom just outside it, and several methods expect left <= right and top <= bottom, which
// NormalizeRect restores. Nothing here checks for overflow or null pointers.
class CPoint;
class CRect;

class CSize : public tagSIZE {
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(int x, int y) : tagSIZE{x, y} {}
    CSize(SIZE s) : tagSIZE(s) {}
    bool operator==(const SIZE& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const SIZE& s) const { return !(*this == s); }
    // Same-class comparisons, which C++20 would otherwise find ambiguous with the reversed form.
    bool operator==(const CSize& s) const { return *this == static_cast<const SIZE&>(s); }
    bool operator!=(const CSize& s) const { return !(*this == s); }
    // The int casts keep the braced return valid where LONG is wider than int, since braces reject
    // narrowing.
    CSize operator+(SIZE s) const { return {int(cx + s.cx), int(cy + s.cy)}; }
    CSize operator-(SIZE s) const { return {int(cx - s.cx), int(cy - s.cy)}; }
    CSize operator-() const { return {int(-cx), int(-cy)}; }
};

class CPoint : public tagPOINT {
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(int x, int y) : tagPOINT{x, y} {}
    CPoint(POINT p) : tagPOINT(p) {}
    CPoint(SIZE s) : tagPOINT{s.cx, s.cy} {}
    // The coordinates packed as in a mouse message's lParam.
    explicit CPoint(LPARAM packed) : tagPOINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}
    void Offset(int dx, int dy) { x += dx, y += dy; }
    bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
    bool operator!=(const POINT& p) const { return !(*this == p); }
    // Same-class comparisons, which C++20 would otherwise find ambiguous with the reversed form.
    bool operator==(const CPoint& p) const { return *this == static_cast<const POINT&>(p); }
    bool operator!=(const CPoint& p) const { return !(*this == p); }
    CPoint operator+(SIZE s) const { return {int(x + s.cx), int(y + s.cy)}; }
    CPoint operator-(SIZE s) const { return {int(x - s.cx), int(y - s.cy)}; }
    // Two points differ by a size, while a point less a size is again a point: (10,8) - (3,2)
    // gives the CSize (7,6).
    CSize operator-(POINT p) const { return {int(x - p.x), int(y - p.y)}; }
    CPoint operator+(POINT p) const { return {int(x + p.x), int(y + p.y)}; }
    CPoint operator-() const { return {int(-x), int(-y)}; }
    void operator+=(SIZE s) { x += s.cx, y += s.cy; }
    void operator-=(SIZE s) { x -= s.cx, y -= s.cy; }
};

class CRect : public tagRECT {
public:
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
    CRect(const RECT& r) : tagRECT(r) {}
    // Reads through the pointer at once, so it must not be null.
    CRect(LPCRECT r) : tagRECT(*r) {}
    // Turns a corner and an extent into edges: (10,20) with size (30,5) gives 10, 20, 40, 25.
    CRect(POINT p, SIZE s) : tagRECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CRect(POINT topLeft, POINT bottomRight)
        : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Lets a call that takes a RECT pointer write straight into this object; the pointer is good
    // only while the object lives.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Negative when the edges are crossed.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return {Width(), Height()}; }
    CPoint TopLeft() const { return {int(left), int(top)}; }
    CPoint BottomRight() const { return {int(right), int(bottom)}; }
    // Division rounds toward zero: edges 1 and 4 give 2, edges -3 and 0 give -1.
    CPoint CenterPoint() const { return {int((left + right) / 2), int((top + bottom) / 2)}; }
    // Crossed edges count as empty too. IsRectNull is stricter: 5,5,5,5 is empty but not null.
    BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
    BOOL IsRectNull() const { return !left && !top && !right && !bottom; }
    // Edges 0 and 10 take in 0 to 9, so a point on a border shared by two rectangles belongs to
    // only one of them.
    BOOL PtInRect(POINT p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(LPCRECT r) { *static_cast<RECT*>(this) = *r; }
    void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // Shifts by the distance to the new corner, which keeps the size: 10,20,40,25 moved to (0,0)
    // becomes 0,0,30,5.
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }
    // Moves both opposite edges, so the width grows by twice dx: 10..20 with dx 2 becomes 8..22. A
    // negative dx beyond half the width crosses the edges.
    void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void NormalizeRect();
    // FALSE (and empty) when the rectangles do not overlap.
    BOOL IntersectRect(LPCRECT a, LPCRECT b);
    BOOL UnionRect(LPCRECT a, LPCRECT b);
    bool operator==(const RECT& r) const {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    // Same-class comparisons, which C++20 would otherwise find ambiguous with the reversed form.
    bool operator==(const CRect& r) const { return *this == static_cast<const RECT&>(r); }
    bool operator!=(const CRect& r) const { return !(*this == r); }
};

inline void CRect::NormalizeRect() {
    if (left > right) {
        LONG t = left;
        left = right, right = t;
    }
    if (top > bottom) {
        LONG t = top;
        top = bottom, bottom = t;
    }
}

inline BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b) {
    // Takes the inner edge on each side, in a local so that a or b may point at this object. Spans
    // 0..10 and 5..20 give 5..10; 0..5 and 5..10 only touch, give 5..5 and count as no overlap.
    CRect r(a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
            a->right < b->right ? a->right : b->right,
            a->bottom < b->bottom ? a->bottom : b->bottom);
    if (r.IsRectEmpty())
        r.SetRectEmpty();
    *this = r;
    return !r.IsRectEmpty();
}

inline BOOL CRect::UnionRect(LPCRECT a, LPCRECT b) {
    // Copies first, because a or b may point at this object, which is overwritten below.
    CRect ra(a), rb(b);
    // An empty rectangle is left out, or its position would stretch the union.
    if (ra.IsRectEmpty())
        *this = rb;
    else if (rb.IsRectEmpty())
        *this = ra;
    else
        SetRect(ra.left < rb.left ? ra.left : rb.left, ra.top < rb.top ? ra.top : rb.top,
                ra.right > rb.right ? ra.right : rb.right,
                ra.bottom > rb.bottom ? ra.bottom : rb.bottom);
    return !IsRectEmpty();
}
