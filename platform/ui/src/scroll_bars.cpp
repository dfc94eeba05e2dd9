/*
 * Connects Qt scroll bars to the scroll values kept in a window's record. User actions go out as
 * scroll messages through `send`, and the window answers by changing its values, which
 * `sync_scroll_bars` copies back into the widgets. `show_scroll_bars` changes the style bits first
 * and then brings the client area and bars in line with them. The record is shared under the
 * window lock, which is held only to copy or store values, not while messages are sent or widgets
 * change.
 */
#include "scroll_bars.h"

#include "gui_call.h"
#include "window_ops.h"
#include "window_widget.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace velm::ui {
namespace {

// Indexed by SB_HORZ (0) and SB_VERT (1). The names are also the keys by which existing bars are
// found again.
constexpr const char* kBarNames[] = {"velm-hscroll", "velm-vscroll"};
constexpr const char* kCornerName = "velm-scroll-corner";

// The line and page codes have the same values for left and right as for up and down, so one
// mapping serves both directions. SB_ENDSCROLL stands for actions that the caller doesn't forward.
UINT scroll_code(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
        return SB_THUMBTRACK;
    default:
        return SB_ENDSCROLL;
    }
}

// A bar that reports what the user asked for and takes its position from the window's record. It
// keeps the handle, not the record, and looks the record up for each use.
class WindowScrollBar final : public QScrollBar {
public:
    WindowScrollBar(HWND hwnd, int bar, QWidget* parent)
        : QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, parent), hwnd_(hwnd),
          bar_(bar) {
        setObjectName(kBarNames[bar]);
        setFocusPolicy(Qt::NoFocus);
        setContextMenuPolicy(Qt::PreventContextMenu);
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
            UINT code = scroll_code(action);
            if (code == SB_ENDSCROLL)
                return;
            if (code == SB_THUMBTRACK) {
                tracking_ = true;
                send(code, sliderPosition());
                return;
            }
            // Qt emits the signal after it has moved the slider position but before it takes that
            // over as the value. Setting it back here cancels Qt's own step.
            setSliderPosition(value()); // the window moves the bar, or not
            send(code, 0);
        });
    }

    void set_state(const ScrollState& s) {
        // The last position that still shows a full page: for 0 to 100 with a page of 10 it is 91.
        // The 64-bit arithmetic keeps a large unsigned page from wrapping, and the result doesn't
        // fall below `min`.
        int last = s.page ? int(std::max<long long>((long long)s.max - s.page + 1, s.min)) : s.max;
        // `setRange` may clamp the old value before `setValue` gives the new one; listeners must
        // not hear of that in-between value.
        blockSignals(true);
        setRange(s.min, last);
        setPageStep(int(std::max<UINT>(s.page, 1)));
        setSingleStep(1);
        // While the user holds the thumb, it stays under the mouse even if the window sets another
        // position.
        if (!isSliderDown())
            setValue(s.pos);
        blockSignals(false);
        setEnabled(scrollable(s));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QScrollBar::mouseReleaseEvent(event);
        // Only a release that ends a drag sends the final position; SB_ENDSCROLL follows every
        // release.
        if (std::exchange(tracking_, false))
            send(SB_THUMBPOSITION, sliderPosition());
        send(SB_ENDSCROLL, 0);
        if (auto record = find_record(hwnd_))
            sync_scroll_bars(*record); // a thumb the window did not move goes back
    }

private:
    // The 16-bit position goes in the message; GetScrollInfo's SIF_TRACKPOS has all 32 bits.
    void send(UINT code, int pos) {
        auto record = find_record(hwnd_);
        if (!record)
            return;
        if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
            // The lock ends with this block, before the message goes out, because the window's
            // handler may call `GetScrollInfo`, which takes it too. The position is stored first
            // so that the handler finds it: 70000 arrives in the message as 4464.
            auto lock = window_lock();
            record->scroll[size_t(bar_)].track = pos;
        }
        SendMessageW(hwnd_, bar_ == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, WORD(pos)),
                     0);
    }

    HWND hwnd_;
    int bar_;
    // True from the first thumb movement until the mouse is released.
    bool tracking_ = false;
};

// Looks at direct children only, so a bar of the same name deeper in the widget tree isn't taken
// for this one.
template <class T> T* child_named(QWidget* parent, const char* name) {
    return parent->findChild<T*>(name, Qt::FindDirectChildrenOnly);
}

// Returns null when there is no bar yet and `create` is false. A new bar belongs to the window's
// widget, which deletes it.
WindowScrollBar* bar_widget(WindowRecord& record, int bar, bool create) {
    auto* widget = child_named<WindowScrollBar>(record.widget, kBarNames[bar]);
    if (!widget && create)
        widget = new WindowScrollBar(record.hwnd, bar, record.widget);
    return widget;
}

// The corner is made when first needed and afterwards only hidden, not deleted.
void place_corner(QWidget* parent, const QRect& rect, bool shown) {
    auto* corner = child_named<QWidget>(parent, kCornerName);
    if (!corner && !shown)
        return;
    if (!corner) {
        corner = new QWidget(parent);
        corner->setObjectName(kCornerName);
        corner->setAutoFillBackground(true);
    }
    corner->setGeometry(rect);
    corner->setVisible(shown);
}

} // namespace

bool scrollable(const ScrollState& s) {
    // For 0 to 100 the span is 101: a page of 100 can still scroll by one, a page of 101 can't. A
    // page of 0 means none was set.
    long long span = (long long)s.max - s.min + 1;
    return s.max > s.min && (s.page == 0 || s.page < span);
}

void sync_scroll_bars(WindowRecord& record) {
    if (!record.widget)
        return;
    DWORD style = style_of(record.hwnd);
    RECT client = client_in_parent(record);
    QPoint at = record.widget->client_offset();
    int w = width(client), h = height(client);
    std::array<ScrollState, 2> states;
    {
        auto lock = window_lock();
        states = record.scroll;
    }
    // The bars lie just outside the client area: for a 200 by 100 client at (2, 20), the
    // horizontal one starts at (2, 120) and the vertical one at (202, 20).
    const QRect rects[] = {QRect(at.x(), at.y() + h, w, kScrollBarSize),
                           QRect(at.x() + w, at.y(), kScrollBarSize, h)};
    const DWORD bits[] = {WS_HSCROLL, WS_VSCROLL};
    for (int bar : {SB_HORZ, SB_VERT}) {
        bool shown = style & bits[bar];
        // A bar is created only once its style bit is set; one that exists is updated even while
        // hidden.
        auto* widget = bar_widget(record, bar, shown);
        if (!widget)
            continue;
        ScrollState state = states[size_t(bar)];
        // The same starting values that `with_bar` gives, so the widget agrees with what
        // `GetScrollInfo` reports.
        if (!state.set)
            state = ScrollState{0, 100, 0, 0, 0, true};
        widget->set_state(state);
        widget->setGeometry(rects[bar]);
        widget->setVisible(shown);
    }
    place_corner(record.widget, QRect(at.x() + w, at.y() + h, kScrollBarSize, kScrollBarSize),
                 (style & (WS_HSCROLL | WS_VSCROLL)) == (WS_HSCROLL | WS_VSCROLL));
}

void show_scroll_bars(HWND hwnd, DWORD bits, bool show) {
    auto record = find_record(hwnd);
    if (!record)
        return;
    DWORD style = style_of(hwnd);
    // No style change, as with `bits` of 0, means only the widgets need updating.
    if ((show ? style | bits : style & ~bits) == style) {
        sync_scroll_bars(*record);
        return;
    }
    // Measured before the style changes, since the comparison below decides whether WM_SIZE is
    // sent.
    RECT before = client_in_parent(*record);
    change_style(hwnd, show ? bits : 0, show ? 0 : bits);
    move_record(*record, record->rect, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    RECT after = client_in_parent(*record);
    if (width(before) != width(after) || height(before) != height(after))
        SendMessageW(hwnd, WM_SIZE, (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(width(after), height(after)));
    InvalidateRect(hwnd, nullptr, TRUE);
}

} // namespace velm::ui

using namespace velm::ui;

BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    // For SB_CTL the handle is the scroll bar control itself, so the whole window is shown or
    // hidden.
    if (wBar == SB_CTL)
        return IsWindow(hWnd) ? (ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE), TRUE) : FALSE;
    DWORD bits = wBar == SB_HORZ   ? WS_HSCROLL
                 : wBar == SB_VERT ? WS_VSCROLL
                 : wBar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL
                                   : 0;
    if (!bits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return BOOL(call_on_gui_thread([&]() -> LRESULT {
        if (!IsWindow(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        show_scroll_bars(hWnd, bits, bShow);
        return TRUE;
    }));
}
