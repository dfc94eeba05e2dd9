// Borders: FrameRect's one-pixel frame and DrawEdge's three-dimensional edges.
#include "objects.h"

#include <QPainter>

using namespace velm::ui::gdi;

namespace {

QColor system(int index) {
    return colour_of(GetSysColor(index));
}

// One-pixel sides of `r` (right and bottom exclusive): top-left ones in `top_left`, the others
// in `bottom_right`, only those `sides` (BF_*) names.
void draw_sides(QPainter& painter, const QRect& r, UINT sides, const QBrush& top_left,
                const QBrush& bottom_right) {
    // The order settles the shared corners. Bottom and right are painted last, so with all four
    // sides the top-right and bottom-left pixels take `bottom_right`.
    if (sides & BF_TOP)
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), top_left);
    if (sides & BF_LEFT)
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), top_left);
    if (sides & BF_BOTTOM)
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottom_right);
    if (sides & BF_RIGHT)
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottom_right);
}

// QRect's corners are inclusive while RECT's right and bottom are exclusive: left 0 and right 10
// become pixels 0 to 9, width 10.
QRect rect_of(const RECT& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Shrinks `r` by one pixel on each of `sides`.
QRect inset(const QRect& r, UINT sides) {
    return r.adjusted(sides & BF_LEFT ? 1 : 0, sides & BF_TOP ? 1 : 0, sides & BF_RIGHT ? -1 : 0,
                      sides & BF_BOTTOM ? -1 : 0);
}

} // namespace

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto dc = lookup<DeviceContext>(hDC);
    auto brush = lookup<Brush>(hbr);
    if (!dc || !brush || !lprc)
        return 0;
    const QRect rect = rect_of(*lprc);
    // An empty rectangle has no sides to draw and still counts as success.
    if (rect.isEmpty())
        return 1;
    std::lock_guard guard(dc->lock);
    dc->paint([&](QPainter& p) { draw_sides(p, rect, BF_RECT, brush->brush, brush->brush); }, rect);
    return 1;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc || !qrc)
        return FALSE;
    const QRect whole = rect_of(*qrc);
    // `rect` shrinks as the rings are drawn, while `whole` stays as given to report the changed
    // area.
    QRect rect = whole;
    const UINT sides = grfFlags & BF_RECT;
    std::lock_guard guard(dc->lock);
    dc->paint(
        [&](QPainter& p) {
            // The outer ring comes first, then the inner one inside it. If both the raised and the
            // sunken bit of a ring are set, raised wins.
            if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
                const bool raised = edge & BDR_RAISEDOUTER;
                draw_sides(p, rect, sides, raised ? system(COLOR_3DLIGHT) : system(COLOR_3DSHADOW),
                           raised ? system(COLOR_3DDKSHADOW) : system(COLOR_3DHILIGHT));
                // Only the drawn sides move in, so on a side left out the inner ring and the
                // middle still reach the rectangle's border.
                rect = inset(rect, sides);
            }
            if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
                const bool raised = edge & BDR_RAISEDINNER;
                draw_sides(p, rect, sides,
                           raised ? system(COLOR_3DHILIGHT) : system(COLOR_3DDKSHADOW),
                           raised ? system(COLOR_3DSHADOW) : system(COLOR_3DLIGHT));
                rect = inset(rect, sides);
            }
            if ((grfFlags & BF_MIDDLE) && !rect.isEmpty())
                p.fillRect(rect, system(COLOR_3DFACE));
        },
        whole);
    // The drawing callback does the shrinking, so this has to follow paint(). Adding 1 returns to
    // exclusive edges: {0, 0, 20, 10} with both rings on all sides becomes {2, 2, 18, 8}.
    if (grfFlags & BF_ADJUST)
        *qrc = RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    return TRUE;
}
