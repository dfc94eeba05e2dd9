// What every control shares: the Qt widget that fills the window's widget, notifications to the
// parent, keys that reach the widget through the window procedure, and setters that notify
// nobody (their signals are blocked).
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

    // The default handling of WM_KEYDOWN/WM_KEYUP/WM_CHAR: hands the key to the widget. True
    // when `msg` was one of those.
    bool default_key(UINT msg, WPARAM wparam);

    // The host of a control window, or null.
    static ControlHost* of(HWND hwnd);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HWND hwnd_;
    QPointer<QWidget> widget_;
    const QKeyEvent* key_ = nullptr; // the Qt key being run through the window procedure
    bool forwarding_ = false;
};

// The class procedures' common part: makes the host at WM_CREATE with `make`, deletes it at
// WM_NCDESTROY and applies keys; false when the caller should go on with the message.
bool control_lifecycle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                       QWidget* (*make)(const CREATESTRUCTW&), LRESULT* result);

QString qstring(LPCWSTR text);

void register_controls();
void unregister_controls();

} // namespace velm::ui
