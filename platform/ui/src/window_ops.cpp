/*
 * Carries window rectangles and styles over to Qt widgets. place_window has move_record store the
 * new rectangle and fit surface, widget, menu bar and scroll bars to it, then notify_placed tells
 * the window what changed. Moves made by the window system enter through follow_window_system and
 * take the same path. The shared state is record.rect, written under window_lock: screen
 * coordinates for a top-level window, the parent's client coordinates for a child.
 */
#include "window_ops.h"

#include "menus/menu_bar.h"
#include "scroll_bars.h"
#include "window_widget.h"

#include <QMenuBar>
#include <QPainter>

namespace velm::ui {

DWORD style_of(HWND hwnd) {
    return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
}

DWORD ex_style_of(HWND hwnd) {
    return DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
}

// Clears before it sets, so a bit given in both ends up set.
void change_style(HWND hwnd, DWORD set, DWORD clear) {
    SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR((style_of(hwnd) & ~clear) | set));
}

RECT client_in_parent(const WindowRecord& record) {
    auto lock = window_lock();
    // Only a top-level window gives up room for a menu bar. The result is in the same coordinates
    // as record.rect.
    return client_of(record.rect, style_of(record.hwnd), ex_style_of(record.hwnd),
                     record.top_level && window_menu(record.hwnd));
}

namespace {

QRect qrect(const RECT& r) {
    return QRect(r.left, r.top, width(r), height(r));
}

// Keeps what the surface showed where the new size still covers it.
void resize_surface(WindowSurface& surface, QSize size) {
    std::lock_guard lock(surface.mutex());
    if (surface.image().size() == size)
        return;
    // A negative width or height becomes 0. What the old image does not cover stays white.
    QImage next(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    next.fill(Qt::white);
    if (!surface.image().isNull()) {
        QPainter painter(&next);
        painter.drawImage(0, 0, surface.image());
    }
    surface.image() = std::move(next);
}

int menu_bar_height(const WindowRecord& record) {
    return window_menu(record.hwnd) ? kMenuHeight : 0;
}

// Where a top-level window's widget lies on the screen: its client area with the scroll bars,
// and the menu bar above it.
QRect top_level_area(const WindowRecord& record) {
    RECT area = with_scroll_bars(client_in_parent(record), style_of(record.hwnd));
    area.top -= menu_bar_height(record);
    return qrect(area);
}

void apply_geometry(WindowRecord& record) {
    RECT window = record.rect;
    RECT client = client_in_parent(record);
    resize_surface(*record.surface, QSize(width(client), height(client)));
    auto* widget = record.widget;
    if (record.top_level) {
        QRect area = top_level_area(record);
        int bar = menu_bar_height(record);
        widget->set_client_offset(QPoint(0, bar));
        // Skipped when the window system placed the widget there itself: no request to echo.
        if (widget->geometry() != area)
            widget->setGeometry(area);
        if (record.menu_bar)
            record.menu_bar->setGeometry(0, 0, area.width(), bar);
    } else {
        // A child counts from its parent's client area, but Qt counts from the parent widget's
        // corner. With a parent offset of (0, 20), a child at (10, 30) goes to (10, 50).
        QPoint parent_offset;
        if (auto* parent = dynamic_cast<WindowWidget*>(widget->parentWidget()))
            parent_offset = parent->client_offset();
        widget->set_client_offset(QPoint(client.left - window.left, client.top - window.top));
        widget->setGeometry(qrect(window).translated(parent_offset));
    }
    sync_scroll_bars(record);
}

} // namespace

UINT move_record(WindowRecord& record, const RECT& rect, UINT flags) {
    RECT old = record.rect;
    {
        auto lock = window_lock();
        record.rect = rect;
    }
    apply_geometry(record);
    // Flags are only added, so a bit the caller passed stays. Moving (0, 0, 100, 80) to (10, 0,
    // 110, 80) keeps the size and adds SWP_NOSIZE.
    if (old.left == rect.left && old.top == rect.top)
        flags |= SWP_NOMOVE;
    if (width(old) == width(rect) && height(old) == height(rect))
        flags |= SWP_NOSIZE;
    return flags;
}

void notify_placed(WindowRecord& record, UINT flags) {
    // Skipped only when neither position nor size counts as changed. SendMessageW returns after
    // the handling, so pos may live on the stack.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        RECT rect = record.rect;
        WINDOWPOS pos{record.hwnd, nullptr, rect.left, rect.top, width(rect), height(rect), flags};
        SendMessageW(record.hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }
    // A plain move keeps the surface's content and needs no repaint.
    if (!(flags & SWP_NOSIZE) && !(flags & SWP_NOREDRAW))
        InvalidateRect(record.hwnd, nullptr, TRUE);
}

void place_window(WindowRecord& record, const RECT& rect, UINT flags) {
    notify_placed(record, move_record(record, rect, flags));
}

void follow_window_system(WindowRecord& record, const QRect& placed) {
    QRect area = top_level_area(record);
    // Equal areas mean the widget already lies where the record puts it, so a placement requested
    // here is not handled again.
    if (placed == area)
        return;
    // Each edge moves by its own difference. QRect's right is left + width - 1 on both sides, so
    // the 1 cancels out: an area from 100 to 499 placed at 120 to 569 moves left by 20 and right
    // by 70, making the window 50 wider.
    RECT rect = record.rect;
    rect.left += placed.left() - area.left();
    rect.top += placed.top() - area.top();
    rect.right += placed.right() - area.right();
    rect.bottom += placed.bottom() - area.bottom();
    place_window(record, rect, SWP_NOZORDER | SWP_NOACTIVATE);
}

void sync_visibility(WindowRecord& record) {
    DWORD style = style_of(record.hwnd);
    if (!(style & WS_VISIBLE)) {
        record.widget->hide();
        return;
    }
    if (style & WS_MINIMIZE)
        record.widget->showMinimized();
    else
        record.widget->show();
}

} // namespace velm::ui
