// Lines and rectangles with GDI's pixel rules: the end point of a line and the right and bottom
// edges of a rectangle are not drawn.
#include "objects.h"

#include <QList>
#include <QPainter>

#include <cstdlib>

using namespace velm::ui::gdi;

namespace {

// A line from `from` up to, not including, `to`. Qt leaves out the right or lower end of a
// cosmetic line whichever way it runs, so one-pixel solid lines are stepped here instead.
void draw_segment(QPainter& painter, const QPen& pen, QPoint from, QPoint to) {
    if (pen.style() != Qt::SolidLine || pen.width() > 1) {
        painter.setPen(pen);
        painter.drawLine(from, to);
        return;
    }
    const int dx = std::abs(to.x() - from.x()), dy = std::abs(to.y() - from.y());
    const int sx = to.x() > from.x() ? 1 : -1, sy = to.y() > from.y() ? 1 : -1;
    QList<QPoint> points;
    points.reserve(std::max(dx, dy));
    int error = dx - dy;
    for (QPoint p = from; p != to;) {
        points.append(p);
        const int twice = 2 * error;
        if (twice > -dy)
            error -= dy, p.rx() += sx;
        if (twice < dx)
            error += dx, p.ry() += sy;
    }
    QPen dot(pen.color(), 0);
    painter.setPen(dot);
    painter.drawPoints(points.data(), int(points.size()));
}

} // namespace

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto dc = lookup<DeviceContext>(hDC);
    auto brush = lookup<Brush>(hbr);
    if (!dc || !brush || !lprc)
        return 0;
    const QRect rect(QPoint(lprc->left, lprc->top), QPoint(lprc->right - 1, lprc->bottom - 1));
    std::lock_guard guard(dc->lock);
    dc->paint([&](QPainter& painter) { painter.fillRect(rect, brush->brush); }, rect);
    return 1;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc)
        return FALSE;
    std::lock_guard guard(dc->lock);
    if (lppt)
        *lppt = POINT{dc->position.x(), dc->position.y()};
    dc->position = QPoint(x, y);
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc)
        return FALSE;
    std::lock_guard guard(dc->lock);
    const QPoint from = dc->position, to(x, y);
    const QPen pen = dc->pen->pen;
    dc->paint([&](QPainter& painter) { draw_segment(painter, pen, from, to); },
              QRect(from, to).normalized().adjusted(-pen.width(), -pen.width(), pen.width(),
                                                    pen.width()));
    dc->position = to;
    return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc)
        return FALSE;
    std::lock_guard guard(dc->lock);
    const QRect outer(QPoint(left, top), QPoint(right - 1, bottom - 1));
    const QPen pen = dc->pen->pen;
    const QBrush brush = dc->brush->brush;
    dc->paint(
        [&](QPainter& painter) {
            painter.fillRect(outer.adjusted(1, 1, -1, -1), brush);
            if (pen.style() == Qt::NoPen)
                return;
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(outer.adjusted(0, 0, -1, -1)); // a stroke adds the pen's pixel
        },
        outer);
    return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc || !apt || cpt < 2)
        return FALSE;
    std::lock_guard guard(dc->lock);
    const QPen pen = dc->pen->pen;
    QRect bounds(QPoint(apt[0].x, apt[0].y), QSize(1, 1));
    for (int i = 1; i < cpt; ++i)
        bounds |= QRect(QPoint(apt[i].x, apt[i].y), QSize(1, 1));
    dc->paint(
        [&](QPainter& painter) {
            // Segment by segment, so each leaves out its end point as LineTo does.
            for (int i = 1; i < cpt; ++i)
                draw_segment(painter, pen, QPoint(apt[i - 1].x, apt[i - 1].y),
                             QPoint(apt[i].x, apt[i].y));
        },
        bounds.adjusted(-pen.width(), -pen.width(), pen.width(), pen.width()));
    return TRUE;
}
