#include "control_host.h"

#include "../input.h"
#include "velm/ui/surface.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace velm::ui {
namespace {

// Straight to the widget's handler: no filters, no shortcut overrides, no second trip through
// the window procedure.
void deliver(QObject* widget, QEvent* event) {
    widget->event(event);
}

} // namespace

ControlHost::ControlHost(HWND hwnd, QWidget* widget) : hwnd_(hwnd), widget_(widget) {
    auto* layout = new QVBoxLayout(widget->parentWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    layout->activate();
    widget->installEventFilter(this);
    widget->show();
}

ControlHost::~ControlHost() {
    delete widget_;
}

void ControlHost::notify_command(WORD code) const {
    SendMessageW(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), code),
                 reinterpret_cast<LPARAM>(hwnd_));
}

bool ControlHost::eventFilter(QObject* watched, QEvent* event) {
    bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (watched != widget_ || !key || forwarding_)
        return false;
    auto* key_event = static_cast<QKeyEvent*>(event);
    key_ = key_event;
    send_key(hwnd_, *key_event, event->type() == QEvent::KeyPress);
    key_ = nullptr;
    return true;
}

bool ControlHost::default_key(UINT msg, WPARAM wparam) {
    if (msg != WM_KEYDOWN && msg != WM_KEYUP && msg != WM_CHAR)
        return false;
    if (!widget_ || !key_)
        return true;
    forwarding_ = true;
    if (msg == WM_CHAR) {
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, key_->modifiers(),
                        QString(QChar(char16_t(wparam))));
        deliver(widget_, &typed);
    } else {
        QKeyEvent pressed(msg == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease, key_->key(),
                          key_->modifiers(), QString());
        deliver(widget_, &pressed);
    }
    forwarding_ = false;
    return true;
}

ControlHost* ControlHost::of(HWND hwnd) {
    return reinterpret_cast<ControlHost*>(GetWindowLongPtrW(hwnd, 0));
}

bool control_lifecycle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                       QWidget* (*make)(const CREATESTRUCTW&), LRESULT* result) {
    *result = 0;
    if (msg == WM_CREATE) {
        QWidget* frame = widget_of(hwnd);
        if (!frame)
            return false;
        auto& cs = *reinterpret_cast<const CREATESTRUCTW*>(lparam);
        QWidget* widget = make(cs);
        widget->setParent(frame);
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new ControlHost(hwnd, widget)));
        return false;
    }
    if (msg == WM_NCDESTROY) {
        delete ControlHost::of(hwnd);
        SetWindowLongPtrW(hwnd, 0, 0);
        return false;
    }
    auto* host = ControlHost::of(hwnd);
    return host && host->default_key(msg, wparam);
}

QString qstring(LPCWSTR text) {
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace velm::ui
