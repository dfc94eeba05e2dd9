// What every control shares: the Qt widget that fills the window's widget, notifications to the
// parent, keyboard and mouse input that reach the widget through the window procedure, the font,
// and setters that notify nobody (their signals are blocked).
#pragma once

#include "windows.h"

#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace velm::ui {

class ControlHost : public QObject {
public:
    // Puts `widget` over the whole of the window's widget and keeps it there.
    ControlHost(HWND hwnd, QWidget* widget);
    ~ControlHost() override;

    HWND hwnd() const { return hwnd_; }
    QWidget* widget() const { return widget_; }

    // WM_COMMAND to the parent with the control's id and `code`.
    void notify_command(WORD code) const;
    // WM_NOTIFY to the parent: `header` starts the record; its fields are filled here.
    LRESULT notify(NMHDR& header, UINT code) const;

    // The default handling of key and mouse messages: hands the Qt event that made the message
    // to the widget. True when `msg` was one of those.
    bool default_input(UINT msg, WPARAM wparam);
    // Where the Qt event being run through the window procedure happened, in widget
    // coordinates; null when none is.
    const QEvent* current_input() const { return input_; }

    // The font WM_SETFONT gave, or null.
    HFONT font() const { return font_; }
    void set_font(HFONT font);

    // The host of a control window, or null for any other window. GUI thread.
    static ControlHost* of(HWND hwnd);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filter_key(QKeyEvent& event);
    bool filter_mouse(QObject* watched, QEvent& event);

    HWND hwnd_;
    QPointer<QWidget> widget_;
    const QEvent* input_ = nullptr; // the Qt event being run through the window procedure
    QObject* input_target_ = nullptr;
    bool forwarding_ = false;
    HFONT font_ = nullptr;
};

// The class procedures' common part: makes the host at WM_CREATE with `make`, deletes it at
// WM_NCDESTROY, applies input and fonts; false when the caller should go on with the message.
bool control_lifecycle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                       QWidget* (*make)(HWND, const CREATESTRUCTW&), LRESULT* result);

// The widget of a control window when it is a `W`, else null.
template <class W> W* control_widget(HWND hwnd) {
    auto* host = ControlHost::of(hwnd);
    return host ? dynamic_cast<W*>(host->widget()) : nullptr;
}

QString qstring(LPCWSTR text);
// Copies `text` with its terminator into `buffer` (when not null); returns its length.
LRESULT copy_text(const QString& text, LPWSTR buffer);
// WM_GETTEXT: as much of `text` as `size` characters hold with the terminator; the count copied.
LRESULT copy_window_text(const QString& text, WPARAM size, LPWSTR buffer);

void register_controls();
void unregister_controls();

} // namespace velm::ui
