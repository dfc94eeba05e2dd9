// tooltips_class32: tools are windows (TTF_IDISHWND) or rectangles of a window. When Qt asks a
// tool's widget for its tip, the text is the tool's, or asked from the tool's window with
// TTN_GETDISPINFOW when it is LPSTR_TEXTCALLBACKW; Qt shows it until the mouse leaves the tool.
// Qt asks only in the active window; with TTS_ALWAYSTIP the tools' top-level windows let it ask
// in any.
#include "commctrl.h"
#include "control_host.h"
#include "controls.h"

#include "../window_widget.h"

#include <QHelpEvent>
#include <QToolTip>

#include <vector>

namespace velm::ui {
namespace {

struct Tool {
    UINT flags;
    HWND hwnd;
    UINT_PTR id;
    RECT rect;
    // Set when the text is to be asked for at display time; `text` is then empty and text_of sends
    // the request.
    bool callback;
    QString text;
    LPARAM lparam;

    HWND window() const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(id) : hwnd; }
    // A tool is identified by its owner window and id together, so two windows may use the same
    // id; flags and rectangle play no part.
    bool same(const TOOLINFOW& info) const { return info.hwnd == hwnd && info.uId == id; }
};

class Tooltips : public QWidget {
public:
    Tooltips(HWND hwnd, bool always) : hwnd_(hwnd), always_(always) {}

    std::vector<Tool> tools;
    bool active = true;

    void add(const TOOLINFOW& info);
    void remove(const TOOLINFOW& info);
    void set_text(const TOOLINFOW& info);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString text_of(const Tool& tool) const;

    HWND hwnd_;
    bool always_; // TTS_ALWAYSTIP
};

// LPSTR_TEXTCALLBACKW is a marker value, not an address, so the pointer itself is compared and
// never read.
bool is_callback(LPCWSTR text) {
    return text == LPSTR_TEXTCALLBACKW;
}

// Neither the callback marker nor a resource id points to characters; both give an empty string
// instead of being dereferenced.
QString plain(LPCWSTR text) {
    return is_callback(text) || IS_INTRESOURCE(text) ? QString() : qstring(text);
}

// An earlier tool with the same identity is dropped first, so adding it again replaces it and
// TTM_GETTOOLCOUNT counts it once.
void Tooltips::add(const TOOLINFOW& info) {
    remove(info);
    Tool tool{info.uFlags,          info.hwnd,  info.uId, info.rect, is_callback(info.lpszText),
              plain(info.lpszText), info.lParam};
    if (QWidget* widget = widget_of(tool.window())) {
        // Several tools may share one widget: Qt keeps a single entry for a filter installed twice
        // on an object, so eventFilter still runs once per event.
        widget->installEventFilter(this);
        if (always_)
            widget->window()->setAttribute(Qt::WA_AlwaysShowToolTips);
    }
    tools.push_back(tool);
}

// The event filter stays on the widget because other tools may still need it; without a matching
// tool eventFilter lets the event through.
void Tooltips::remove(const TOOLINFOW& info) {
    std::erase_if(tools, [&](const Tool& t) { return t.same(info); });
}

void Tooltips::set_text(const TOOLINFOW& info) {
    for (auto& tool : tools)
        if (tool.same(info)) {
            tool.callback = is_callback(info.lpszText);
            tool.text = plain(info.lpszText);
        }
}

QString Tooltips::text_of(const Tool& tool) const {
    if (!tool.callback)
        return tool.text;
    // Zeroed, so a window that ignores the request leaves a null lpszText and an empty szText,
    // which ends as an empty tip.
    NMTTDISPINFOW info{};
    info.hdr = NMHDR{hwnd_, tool.id, TTN_GETDISPINFOW};
    info.uFlags = tool.flags;
    info.lParam = tool.lparam;
    SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    // The answer may come as a pointer or in the built-in buffer. A usable pointer wins; null, a
    // resource id or the callback marker falls back to szText.
    if (info.lpszText && !IS_INTRESOURCE(info.lpszText) && !is_callback(info.lpszText))
        return qstring(info.lpszText);
    return QString::fromUtf16(info.szText);
}

// Takes the first tool, in the order added, that belongs to the watched window and contains the
// mouse. True consumes the event; false leaves it to the widget.
bool Tooltips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !active)
        return false;
    auto* help = static_cast<QHelpEvent*>(event);
    HWND window = hwnd_of(static_cast<QWidget*>(watched));
    for (const auto& tool : tools) {
        if (tool.window() != window)
            continue;
        auto* widget = static_cast<QWidget*>(watched);
        QRect area = widget->rect();
        if (!(tool.flags & TTF_IDISHWND)) {
            // RECT excludes its right and bottom edges while a QRect made of two points includes
            // both: left 10 and right 30 give the columns 10 to 29.
            area = QRect(QPoint(tool.rect.left, tool.rect.top),
                         QPoint(tool.rect.right - 1, tool.rect.bottom - 1));
            // Tool rectangles are in client coordinates but help->pos() counts from the widget's
            // corner, so the client area's offset is added.
            if (auto* frame = dynamic_cast<WindowWidget*>(watched))
                area.translate(frame->client_offset());
        }
        if (!area.contains(help->pos()))
            continue;
        QString text = text_of(tool);
        // An empty text also ends the search: an older tip is hidden and no later tool is tried.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, widget, area);
        return true;
    }
    return false;
}

QWidget* make_tooltips(HWND hwnd, const CREATESTRUCTW& cs) {
    return new Tooltips(hwnd, cs.style & TTS_ALWAYSTIP);
}

LRESULT CALLBACK tooltip_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_tooltips, &result))
        return result;
    auto* tips = control_widget<Tooltips>(hwnd);
    if (!tips)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    auto* info = reinterpret_cast<const TOOLINFOW*>(lparam);
    switch (msg) {
    case TTM_ADDTOOLW:
        if (!info)
            return FALSE;
        tips->add(*info);
        return TRUE;
    case TTM_DELTOOLW:
        if (info)
            tips->remove(*info);
        return 0;
    case TTM_UPDATETIPTEXTW:
        if (info)
            tips->set_text(*info);
        return 0;
    case TTM_GETTOOLCOUNT:
        return LRESULT(tips->tools.size());
    case TTM_ACTIVATE:
        tips->active = wparam != 0;
        // Clearing the flag only stops new tips, so one already on screen has to be hidden here.
        if (!tips->active)
            QToolTip::hideText();
        return 0;
    case TTM_POP:
        QToolTip::hideText();
        return 0;
    case TTM_RELAYEVENT: // Qt tells the tools of the mouse itself
    case TTM_SETDELAYTIME:
    case TTM_SETMAXTIPWIDTH:
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace

const ControlClass kTooltipClass{TOOLTIPS_CLASSW, tooltip_proc};

} // namespace velm::ui
