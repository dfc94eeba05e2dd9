// msctls_updown32: two arrows that step a position, shown in a buddy window's text
// (UDS_SETBUDDYINT). The up arrow moves towards the range's maximum, so a range whose minimum
// is above its maximum runs backwards. A click: UDN_DELTAPOS, the new position in the buddy,
// SB_THUMBPOSITION; an arrow held down repeats the step on a window timer; the release:
// SB_ENDSCROLL. Setters send nothing.
#include "commctrl.h"
#include "control_host.h"
#include "controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace velm::ui {
namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 500; // from the press to the first repeated step
constexpr UINT kRepeatMs = 100;

class UpDown : public QWidget {
public:
    UpDown(HWND hwnd, DWORD style) : hwnd_(hwnd), style_(style) {}

    // `low` is the range's minimum and `high` its maximum as set, not the smaller and larger
    // number. With these defaults the up arrow counts from 100 down to 0.
    int low = 100, high = 0; // the control's defaults: backwards
    int position = 0;
    HWND buddy = nullptr;

    // One step towards the maximum (`up`) or the minimum, as a user's click.
    void step(bool up);
    // The end of a click or key: SB_ENDSCROLL.
    void end() { scroll(SB_ENDSCROLL); }
    // WM_TIMER: another step while an arrow is held.
    void repeat() {
        // KillTimer does not remove a WM_TIMER already in the queue, so one may arrive after the
        // release; without a held arrow it is ignored.
        if (!held_)
            return;
        // Setting a timer with the same id replaces it, which turns the long first wait into the
        // short repeat interval.
        SetTimer(hwnd_, kRepeatTimer, kRepeatMs, nullptr);
        step(*held_);
    }
    // The buddy's number when it shows one; the position is then that number, clamped.
    bool read_buddy();
    void show_in_buddy() const;
    // std::clamp needs its bounds in ascending order, so a backwards range is sorted first: with
    // 100 to 0, 150 becomes 100. The wide parameter lets a buddy's number beyond int be clamped
    // before it is narrowed.
    int clamp(long long value) const {
        return int(std::clamp<long long>(value, std::min(low, high), std::max(low, high)));
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override {
        // True means the up arrow: the top half, or the right half with UDS_HORZ. In a horizontal
        // control 32 wide, x = 20 is past 16 and steps up.
        bool first_half = (style_ & UDS_HORZ) ? event->position().x() >= width() / 2.0
                                              : event->position().y() < height() / 2.0;
        held_ = first_half;
        SetTimer(hwnd_, kRepeatTimer, kFirstRepeatMs, nullptr);
        step(first_half);
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        // The timer and held_ are cleared before end() sends its message, so no repeated step
        // follows SB_ENDSCROLL.
        KillTimer(hwnd_, kRepeatTimer);
        held_.reset();
        end();
    }

private:
    // The parent gets the low 16 bits of the position with SB_ENDSCROLL as well as
    // SB_THUMBPOSITION; UDM_GETPOS32 returns the full number.
    void scroll(WORD code) const {
        SendMessageW(GetParent(hwnd_), (style_ & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(code, WORD(position)), reinterpret_cast<LPARAM>(hwnd_));
    }

    HWND hwnd_;
    DWORD style_;
    // Empty while no arrow is held, which repeat() relies on.
    std::optional<bool> held_; // the arrow held down: up (true) or down
};

QString format(int value, DWORD style) {
    // Widened before std::abs because INT_MIN has no positive int counterpart. The sign is added
    // last, so -123 never gets a comma after its minus.
    QString digits = QString::number(std::abs((long long)value));
    if (!(style & UDS_NOTHOUSANDS))
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, u',');
    return value < 0 ? u'-' + digits : digits;
}

bool UpDown::read_buddy() {
    // Without a buddy to read, the stored position is the answer, and that counts as success.
    if (!(style_ & UDS_SETBUDDYINT) || !IsWindow(buddy))
        return true;
    WCHAR text[64];
    GetWindowTextW(buddy, text, 64);
    bool ok = false;
    // Commas are removed so that text written by format() reads back. Empty or other non-numeric
    // text gives false and leaves the position as it was.
    long long value = QString::fromUtf16(text).remove(u',').trimmed().toLongLong(&ok);
    if (ok)
        position = clamp(value);
    return ok;
}

void UpDown::show_in_buddy() const {
    if ((style_ & UDS_SETBUDDYINT) && IsWindow(buddy))
        SetWindowTextW(buddy, reinterpret_cast<LPCWSTR>(format(position, style_).utf16()));
}

void UpDown::step(bool up) {
    // The user may have typed into the buddy since the last step, so the step starts from the
    // number shown there.
    read_buddy();
    // +1 when the range runs forwards and `up` is set, or when neither holds; otherwise -1. With
    // the range 100 to 0, up takes 50 to 49.
    int direction = (high >= low) == up ? 1 : -1;
    long long next = (long long)position + direction;
    int lowest = std::min(low, high), highest = std::max(low, high);
    // At an end, UDS_WRAP jumps to the other one and otherwise the position stays. For 0 to 10 at
    // 10, up gives 0 and a delta of -10 with wrapping, or 10 and a delta of 0 without.
    if (next < lowest || next > highest)
        next = (style_ & UDS_WRAP) ? (next < lowest ? highest : lowest) : position;
    NMUPDOWN change{{}, position, int(next - position)};
    // The parent is asked before anything changes, even at an end where the delta is 0. A non-zero
    // answer, or no movement, leaves position and buddy alone and sends no SB_THUMBPOSITION.
    if (ControlHost::of(hwnd_)->notify(change.hdr, UDN_DELTAPOS) || next == position)
        return;
    // The position and the buddy are updated before the parent is told, so a handler that queries
    // either sees the new number.
    position = int(next);
    show_in_buddy();
    scroll(SB_THUMBPOSITION);
}

void UpDown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    bool horizontal = style_ & UDS_HORZ;
    QRect first =
        horizontal ? QRect(0, 0, width() / 2, height()) : QRect(0, 0, width(), height() / 2);
    // The second half takes the remainder of an odd size: a width of 17 splits into 8 and 9,
    // leaving no unpainted column.
    QRect second = horizontal ? QRect(width() / 2, 0, width() - width() / 2, height())
                              : QRect(0, height() / 2, width(), height() - height() / 2);
    auto arrow = [&](QRect where, QStyle::PrimitiveElement element) {
        option.rect = where;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        style()->drawPrimitive(element, &option, &painter, this);
    };
    arrow(first, horizontal ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowUp);
    arrow(second, horizontal ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowDown);
}

// UDS_ARROWKEYS: the buddy's window procedure is subclassed for the up and down keys.
struct BuddyHook {
    WNDPROC old;
    HWND updown;
};

// One map for all up-downs, keyed by buddy, because buddy_proc receives only the buddy's handle
// and must find its hook from that.
std::unordered_map<HWND, BuddyHook>& buddy_hooks() {
    static std::unordered_map<HWND, BuddyHook> hooks; // GUI thread
    return hooks;
}

LRESULT CALLBACK buddy_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto it = buddy_hooks().find(hwnd);
    // With no hook recorded there is no previous procedure to call.
    if (it == buddy_hooks().end())
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    // Copied because step() and end() send messages whose handlers may change the buddy and erase
    // the map entry, which would invalidate the iterator.
    BuddyHook hook = it->second;
    auto* updown = control_widget<UpDown>(hook.updown);
    bool arrow = wparam == VK_UP || wparam == VK_DOWN;
    if (updown && arrow && msg == WM_KEYDOWN) {
        // The key stops here, so an edit control used as buddy does not also move its caret.
        updown->step(wparam == VK_UP);
        return 0;
    }
    if (updown && arrow && msg == WM_KEYUP) {
        updown->end();
        return 0;
    }
    return CallWindowProcW(hook.old, hwnd, msg, wparam, lparam);
}

void unhook_buddy(HWND updown) {
    for (auto it = buddy_hooks().begin(); it != buddy_hooks().end();)
        if (it->second.updown == updown) {
            // The old procedure is put back only while buddy_proc is still the installed one;
            // otherwise a subclass added later would be cut off.
            if (GetWindowLongPtrW(it->first, GWLP_WNDPROC) ==
                reinterpret_cast<LONG_PTR>(&buddy_proc))
                SetWindowLongPtrW(it->first, GWLP_WNDPROC,
                                  reinterpret_cast<LONG_PTR>(it->second.old));
            it = buddy_hooks().erase(it);
        } else {
            ++it;
        }
}

// UDS_ALIGNRIGHT/LEFT: the buddy gives up the arrows' width on that side and the arrows take
// its height there.
void align(HWND hwnd, HWND buddy, DWORD style) {
    if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    RECT self, other;
    GetWindowRect(hwnd, &self);
    GetWindowRect(buddy, &other);
    // Window rectangles are in screen coordinates, but SetWindowPos places a child relative to its
    // parent.
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<LPPOINT>(&other), 2);
    int w = self.right - self.left, h = other.bottom - other.top;
    // A buddy narrower than the arrows shrinks to 0, not to a negative width. For a buddy from 100
    // to 200 and arrows 16 wide, UDS_ALIGNRIGHT leaves it 100 to 184 with the arrows at 184;
    // UDS_ALIGNLEFT puts the arrows at 100 and the buddy at 116.
    int buddy_w = std::max(0, int(other.right - other.left) - w);
    bool right = style & UDS_ALIGNRIGHT;
    SetWindowPos(buddy, nullptr, right ? other.left : other.left + w, other.top, buddy_w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, right ? other.left + buddy_w : other.left, other.top, w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND set_buddy(HWND hwnd, UpDown& updown, HWND buddy) {
    HWND old = std::exchange(updown.buddy, buddy);
    // This must precede the new hook: if the same buddy is set again, SetWindowLongPtrW would
    // otherwise return buddy_proc as the old procedure and buddy_proc would call itself without
    // end.
    unhook_buddy(hwnd);
    if (!IsWindow(buddy))
        return old;
    DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
    align(hwnd, buddy, style);
    if (style & UDS_ARROWKEYS) {
        auto old_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&buddy_proc)));
        buddy_hooks()[buddy] = BuddyHook{old_proc, hwnd};
    }
    return old;
}

QWidget* make_updown(HWND hwnd, const CREATESTRUCTW& cs) {
    return new UpDown(hwnd, DWORD(cs.style));
}

// Returns the stored position from before the change, without reading the buddy first.
LRESULT set_position(UpDown& updown, long long value) {
    int old = updown.position;
    updown.position = updown.clamp(value);
    updown.show_in_buddy();
    return old;
}

LRESULT CALLBACK updown_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Done ahead of control_lifecycle, whose true result ends the procedure, so the buddy does not
    // keep a hook to a destroyed control.
    if (msg == WM_NCDESTROY)
        unhook_buddy(hwnd);
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_updown, &result))
        return result;
    auto* updown = control_widget<UpDown>(hwnd);
    if (!updown)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_CREATE:
        if (GetWindowLongPtrW(hwnd, GWL_STYLE) & UDS_AUTOBUDDY)
            set_buddy(hwnd, *updown, GetWindow(hwnd, GW_HWNDPREV));
        return 0;
    case UDM_SETRANGE:
        // The maximum is in the low word and the minimum in the high word, both signed;
        // UDM_GETRANGE packs them the same way.
        updown->low = short(HIWORD(lparam));
        updown->high = short(LOWORD(lparam));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(updown->high, updown->low);
    case UDM_SETRANGE32:
        updown->low = int(wparam);
        updown->high = int(lparam);
        return 0;
    case UDM_GETRANGE32:
        if (auto* low = reinterpret_cast<LPINT>(wparam))
            *low = updown->low;
        if (auto* high = reinterpret_cast<LPINT>(lparam))
            *high = updown->high;
        return 0;
    case UDM_SETPOS:
        return set_position(*updown, short(LOWORD(lparam)));
    case UDM_SETPOS32:
        return set_position(*updown, int(lparam));
    case UDM_GETPOS: {
        bool ok = updown->read_buddy();
        // A high word of 1 reports that the buddy's text is not a number; the low word then holds
        // the last known position.
        return MAKELONG(updown->position, ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
        bool ok = updown->read_buddy();
        if (auto* error = reinterpret_cast<BOOL*>(lparam))
            *error = !ok;
        return updown->position;
    }
    case UDM_SETBUDDY:
        return reinterpret_cast<LRESULT>(set_buddy(hwnd, *updown, reinterpret_cast<HWND>(wparam)));
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(updown->buddy);
    case WM_TIMER:
        if (wparam == kRepeatTimer)
            updown->repeat();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace

const ControlClass kUpDownClass{UPDOWN_CLASSW, updown_proc};

} // namespace velm::ui
