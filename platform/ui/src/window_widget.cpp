/*
 * Turns Qt events into window messages and copies the window's surface to the screen. Mouse
 * positions lose the client offset on the way in, and the surface image is drawn at that offset on
 * the way out. A null handle marks a detached widget, and the handlers then send no messages.
 * Moves and sizes made by the window system flow back into the record, while WidgetSurface carries
 * drawing from any thread to a queued repaint.
 */
#include "window_widget.h"

#include "input.h"
#include "focus.h"
#include "paint.h"
#include "window_ops.h"
#include "velm/ui/gui_thread.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velm::ui {

WindowWidget::WindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), hwnd_(hwnd) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

void WindowWidget::set_paints_surface(bool paints) {
    paints_surface_ = paints;
    // An opaque widget promises Qt to fill every pixel. One that draws nothing must drop the
    // promise, or what lies below would not be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent, paints);
}

void WindowWidget::paintEvent(QPaintEvent* event) {
    auto record = hwnd_ ? find_record(hwnd_) : nullptr;
    if (!record || !paints_surface_)
        return;
    // Invalid areas are painted first, before the surface is locked and copied.
    if (!record->invalid.isEmpty())
        paint_window(*record);
    QPainter painter(this);
    std::lock_guard lock(record->surface->mutex());
    painter.setClipRegion(event->region());
    painter.drawImage(client_offset_, record->surface->image());
}

void WindowWidget::mousePressEvent(QMouseEvent* event) {
    send_button(*event, {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN});
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event) {
    send_button(*event, {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP});
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    send_button(*event, {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK});
}

void WindowWidget::send_button(const QMouseEvent& event, std::array<UINT, 3> left_right_middle) {
    int index = event.button() == Qt::RightButton ? 1 : event.button() == Qt::MiddleButton ? 2 : 0;
    if (hwnd_)
        send_mouse(hwnd_, left_right_middle[index], event,
                   event.position().toPoint() - client_offset_);
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event) {
    if (hwnd_)
        send_mouse(hwnd_, WM_MOUSEMOVE, *event, event->position().toPoint() - client_offset_);
}

// The leave TrackMouseEvent asked for, once.
void WindowWidget::leaveEvent(QEvent*) {
    auto record = hwnd_ ? find_record(hwnd_) : nullptr;
    if (record && record->track_leave) {
        record->track_leave = false;
        PostMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);
    }
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
    if (hwnd_)
        send_key(hwnd_, *event, true);
}

void WindowWidget::keyReleaseEvent(QKeyEvent* event) {
    if (hwnd_)
        send_key(hwnd_, *event, false);
}

void WindowWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (!hwnd_)
        return;
    QPoint at = event->globalPos();
    // The -1 tells the window that the menu was asked for by key, so there is no mouse position to
    // use.
    LPARAM where =
        event->reason() == QContextMenuEvent::Keyboard ? LPARAM(-1) : MAKELPARAM(at.x(), at.y());
    MSG msg{hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd_), where, GetTickCount(), {}};
    process_message(msg);
}

void WindowWidget::focusInEvent(QFocusEvent*) {
    if (hwnd_)
        focus_changed(hwnd_);
}

void WindowWidget::focusOutEvent(QFocusEvent*) {
    // When SetFocus moves the focus, the new window is recorded before Qt takes it from the old
    // widget. Without this check the old widget's event would clear it again.
    if (hwnd_ && GetFocus() == hwnd_)
        focus_changed(nullptr);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
    event->ignore(); // the window procedure decides; DefWindowProcW destroys the window
    if (hwnd_)
        SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void WindowWidget::moveEvent(QMoveEvent*) {
    track_window_system();
}

void WindowWidget::resizeEvent(QResizeEvent*) {
    track_window_system();
}

void WindowWidget::track_window_system() {
    // Only a visible, unminimized top-level widget has a position worth following; child widgets
    // are placed by their records.
    if (!hwnd_ || !isWindow() || !isVisible() || isMinimized())
        return;
    if (auto record = find_record(hwnd_); record && record->top_level)
        follow_window_system(*record, geometry());
}

void WidgetSurface::changed(const QRect& rect) {
    // Held until the call is queued, so detach() cannot return while another thread still uses the
    // pointer. Once queued, the call belongs to the widget, and Qt drops it if the widget is
    // deleted first.
    std::lock_guard lock(widget_mutex_);
    if (!widget_)
        return;
    QMetaObject::invokeMethod(
        widget_,
        [widget = widget_, rect] {
            auto* window = static_cast<WindowWidget*>(widget);
            // Surface coordinates start at the client area, so the rectangle is shifted to where
            // the widget draws it.
            window->update(rect.translated(window->client_offset()));
        },
        Qt::QueuedConnection);
}

void WidgetSurface::detach() {
    std::lock_guard lock(widget_mutex_);
    widget_ = nullptr;
}

} // namespace velm::ui
