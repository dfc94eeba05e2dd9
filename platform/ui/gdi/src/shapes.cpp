// Lines and rectangles with GDI's pixel rules: the end point of a line and the right and bottom
// edges of a rectangle are not drawn.
#include "objects.h"

#include <QPainter>

using namespace velm::ui::gdi;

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
    dc->paint(
        [&](QPainter& painter) {
            painter.setPen(pen);
            painter.drawLine(from, to); // a flat-capped cosmetic line leaves out its last pixel
        },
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
