/*
 * Puts a Qt widget inside a control window and makes its input pass through the window procedure
 * first. The event filter catches a key or mouse event, remembers it in input_ and sends it as
 * window messages; when one reaches the class procedure, control_lifecycle calls default_input,
 * which hands the event back to the widget with forwarding_ set so that the filter lets it
 * through. A subclass that swallows the message therefore keeps the input from the widget.
 * control_lifecycle also ties the host's life to the window, and the map in hosts() serves the
 * lookups from window to host.
 */
#include "control_host.h"

#include "../../gdi/src/objects.h"
#include "../focus.h"
#include "../input.h"
#include "../window_widget.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <unordered_map>

#include <algorithm>

namespace velm::ui {
namespace {

// The live hosts: a window's extra bytes are only trusted for windows listed here.
std::unordered_map<HWND, ControlHost*>& hosts() {
    static std::unordered_map<HWND, ControlHost*> map; // GUI thread
    return map;
}

// Straight to the widget's handler: no filters, no shortcut overrides, no second trip through
// the window procedure.
void deliver(QObject* widget, QEvent* event) {
    widget->event(event);
}

bool is_mouse(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

} // namespace

// The widget must already be a child of the window's widget, because the layout goes on that
// parent; control_lifecycle calls setParent just before.
ControlHost::ControlHost(HWND hwnd, QWidget* widget) : hwnd_(hwnd), widget_(widget) {
    auto* layout = new QVBoxLayout(widget->parentWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    layout->activate();
    if (auto* frame = dynamic_cast<WindowWidget*>(widget->parentWidget())) {
        frame->set_paints_surface(false); // the control draws all of it
        frame->setFocusProxy(widget);
    }
    // Otherwise a mouse event the control ignores would go on to the parent widget, which stands
    // for the same window.
    widget->setAttribute(Qt::WA_NoMousePropagation);
    widget->installEventFilter(this);
    // Mouse events over a scroll area, such as a list, arrive at its viewport and not at the area
    // itself.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->installEventFilter(this);
    widget->show();
    hosts()[hwnd] = this;
}

ControlHost::~ControlHost() {
    // Removed before the widget goes, so a message sent during its destruction finds no host.
    hosts().erase(hwnd_);
    // The QPointer is null if Qt has already deleted the widget along with its parent, and the
    // delete then does nothing.
    delete widget_;
}

void ControlHost::notify_command(WORD code) const {
    SendMessageW(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), code),
                 reinterpret_cast<LPARAM>(hwnd_));
}

LRESULT ControlHost::notify(NMHDR& header, UINT code) const {
    header.hwndFrom = hwnd_;
    header.idFrom = UINT_PTR(GetDlgCtrlID(hwnd_));
    header.code = code;
    return SendMessageW(GetParent(hwnd_), WM_NOTIFY, header.idFrom,
                        reinterpret_cast<LPARAM>(&header));
}

void ControlHost::set_font(HFONT font) {
    font_ = font;
    // The handle is kept even when the lookup fails, so WM_GETFONT still answers with what was
    // set.
    if (auto object = gdi::lookup<gdi::Font>(font); object && widget_)
        widget_->setFont(object->font);
}

bool ControlHost::eventFilter(QObject* watched, QEvent* event) {
    // Events that default_input is delivering go straight on; turning them into messages again
    // would recurse without end.
    if (forwarding_ || !widget_)
        return false;
    auto type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched == widget_)
        return filter_key(*static_cast<QKeyEvent*>(event));
    if (is_mouse(type))
        return filter_mouse(watched, *event);
    if (type == QEvent::FocusIn && watched == widget_)
        focus_changed(hwnd_);
    // If the focus has already moved to another window, GetFocus() no longer names this one, and
    // reporting null would wipe out the new focus.
    if (type == QEvent::FocusOut && watched == widget_ && GetFocus() == hwnd_)
        focus_changed(nullptr);
    return false;
}

// Returns true whatever the window procedure did: the widget sees the key only if default_input
// runs during send_key, while input_ is set.
bool ControlHost::filter_key(QKeyEvent& event) {
    input_ = &event;
    send_key(hwnd_, event, event.type() == QEvent::KeyPress);
    input_ = nullptr;
    return true;
}

bool ControlHost::filter_mouse(QObject* watched, QEvent& event) {
    auto& mouse = static_cast<QMouseEvent&>(event);
    UINT msg = mouse_message(mouse);
    auto* frame = dynamic_cast<WindowWidget*>(widget_->parentWidget());
    if (!msg || !frame)
        return false;
    // The watched object may be the viewport, so the point is mapped to the frame first and then
    // made relative to the client area: (12, 30) in the frame with a client offset of (2, 20)
    // gives (10, 10).
    QPoint at = static_cast<QWidget*>(watched)->mapTo(frame, mouse.position().toPoint()) -
                frame->client_offset();
    input_ = &event;
    input_target_ = watched;
    send_mouse(hwnd_, msg, mouse, at);
    input_ = nullptr;
    input_target_ = nullptr;
    event.accept();
    return true;
}

bool ControlHost::default_input(UINT msg, WPARAM wparam) {
    bool key = msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR;
    bool mouse = msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
    if (!key && !mouse)
        return false;
    // A key or mouse message with no Qt event behind it, such as one the program sends itself,
    // counts as handled but does not reach the widget.
    if (!widget_ || !input_)
        return true;
    forwarding_ = true;
    if (mouse && is_mouse(input_->type())) {
        std::unique_ptr<QEvent> copy(input_->clone());
        // Unlike keys, the copy goes through sendEvent, since a scroll area handles its viewport's
        // events in an event filter of its own.
        QCoreApplication::sendEvent(input_target_, copy.get());
    } else if (!mouse) {
        auto* pressed_key = static_cast<const QKeyEvent*>(input_);
        // WM_KEYDOWN gives a key press without text and WM_CHAR one with only text, so a character
        // is not typed twice: WM_CHAR with 0x61 types "a", while its WM_KEYDOWN inserts nothing.
        if (msg == WM_CHAR) {
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, pressed_key->modifiers(),
                            QString(QChar(char16_t(wparam))));
            deliver(widget_, &typed);
        } else {
            QKeyEvent pressed(msg == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease,
                              pressed_key->key(), pressed_key->modifiers(), QString());
            deliver(widget_, &pressed);
        }
    }
    forwarding_ = false;
    return true;
}

ControlHost* ControlHost::of(HWND hwnd) {
    auto it = hosts().find(hwnd);
    return it == hosts().end() ? nullptr : it->second;
}

bool control_lifecycle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                       QWidget* (*make)(HWND, const CREATESTRUCTW&), LRESULT* result) {
    *result = 0;
    if (msg == WM_CREATE) {
        QWidget* frame = widget_of(hwnd);
        if (!frame)
            return false;
        auto& cs = *reinterpret_cast<const CREATESTRUCTW*>(lparam);
        QWidget* widget = make(hwnd, cs);
        widget->setParent(frame);
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new ControlHost(hwnd, widget)));
        // False lets the class procedure go on with WM_CREATE, where the edit and the list box
        // connect their signals.
        return false;
    }
    auto* host = ControlHost::of(hwnd);
    if (msg == WM_NCDESTROY) {
        delete host;
        SetWindowLongPtrW(hwnd, 0, 0);
        return false;
    }
    // Messages that come before WM_CREATE, such as WM_NCCREATE, find no host yet.
    if (!host)
        return false;
    switch (msg) {
    case WM_SETFONT:
        host->set_font(reinterpret_cast<HFONT>(wparam));
        return true;
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(host->font());
        return true;
    default:
        return host->default_input(msg, wparam);
    }
}

QString qstring(LPCWSTR text) {
    return text ? QString::fromUtf16(text) : QString();
}

// There is no size to check against, so the buffer must hold the length plus one: "abc" writes
// four characters and returns 3.
LRESULT copy_text(const QString& text, LPWSTR buffer) {
    auto chars = text.toStdU16String();
    if (buffer) {
        chars.copy(reinterpret_cast<char16_t*>(buffer), chars.size());
        buffer[chars.size()] = 0;
    }
    return LRESULT(chars.size());
}

LRESULT copy_window_text(const QString& text, WPARAM size, LPWSTR buffer) {
    // A size of 0 would wrap round in the size - 1 below. With size 4, "hello" is stored as "hel"
    // and its terminator, and 3 is returned.
    if (!size || !buffer)
        return 0;
    auto chars = text.toStdU16String();
    size_t count = std::min<size_t>(chars.size(), size - 1);
    chars.copy(reinterpret_cast<char16_t*>(buffer), count);
    buffer[count] = 0;
    return LRESULT(count);
}

} // namespace velm::ui
