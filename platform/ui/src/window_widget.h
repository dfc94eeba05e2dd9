// The widget behind a window: shows the window's surface and turns Qt input into messages.
#pragma once

#include "window_registry.h"

#include <QWidget>

#include <array>

namespace velm::ui {

class WindowWidget : public QWidget {
public:
    WindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);

    HWND hwnd() const { return hwnd_; }
    // The window is gone: the widget only waits for deletion.
    void detach() { hwnd_ = nullptr; }
    // Where the client area starts inside the widget (children's borders are drawn inside).
    QPoint client_offset() const { return client_offset_; }
    void set_client_offset(QPoint offset) { client_offset_ = offset; }
    // False for windows whose control widget covers them: what is below shows through where the
    // control draws nothing.
    void set_paints_surface(bool paints);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tab and Shift+Tab reach the window as keys: the dialog manager moves the focus.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void send_button(const QMouseEvent& event, std::array<UINT, 3> left_right_middle);
    // A top-level widget placed by the window system moves its window's record with it.
    void track_window_system();

    HWND hwnd_;
    QPoint client_offset_;
    bool paints_surface_ = true;
};

// A surface whose changes repaint a widget, from any thread, until the widget is detached.
class WidgetSurface : public WindowSurface {
public:
    explicit WidgetSurface(QWidget* widget) : widget_(widget) {}
    void changed(const QRect& rect) override;
    void detach();

private:
    std::mutex widget_mutex_;
    QWidget* widget_;
};

} // namespace velm::ui
