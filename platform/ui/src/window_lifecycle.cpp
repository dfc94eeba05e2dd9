// The window hooks: a widget and a surface for each window the GUI thread makes, and the default
// handling of the messages a visible window gets.
#include "window_hooks_install.h"

#include "controls/control_host.h"
#include "velm/ui/create_observer.h"
#include "gui_call.h"
#include "cursor.h"
#include "menus/menu_bar.h"
#include "monitors.h"
#include "paint.h"
#include "sys_colors.h"
#include "velm/ui/gui_thread.h"
#include "velm/win32/window_hooks.h"
#include "window_icons.h"
#include "window_ops.h"
#include "window_widget.h"

namespace velm::ui {
namespace {

// Where a window asked to be placed at CW_USEDEFAULT goes: cascaded on the primary work area,
// three quarters of its size.
RECT initial_rect(const CREATESTRUCTW& cs, bool top_level) {
    if (!top_level)
        return RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    RECT r{cs.x, cs.y, 0, 0}; // the sums would overflow at CW_USEDEFAULT
    RECT work = primary_work_area();
    if (cs.x == CW_USEDEFAULT) {
        r.left = work.left + 26;
        r.top = work.top + 26;
    }
    if (cs.cx == CW_USEDEFAULT) {
        r.right = r.left + width(work) * 3 / 4;
        r.bottom = r.top + height(work) * 3 / 4;
    } else {
        r.right = r.left + cs.cx;
        r.bottom = r.top + cs.cy;
    }
    return r;
}

void on_created(HWND hwnd, const CREATESTRUCTW& cs) {
    notify_create_observer(hwnd);
    if (!GuiThread::is_gui_thread() || cs.hwndParent == HWND_MESSAGE)
        return;
    bool child = cs.style & WS_CHILD;
    HWND host = child ? cs.hwndParent : GetWindow(hwnd, GW_OWNER);
    QWidget* parent_widget = host ? widget_of(host) : nullptr;
    if (child && !parent_widget)
        return; // a child of a window without a surface has none either
    auto record = std::make_shared<WindowRecord>();
    record->hwnd = hwnd;
    record->top_level = !child;
    record->rect = record->normal = initial_rect(cs, !child);
    Qt::WindowFlags flags = child ? Qt::Widget : Qt::Window;
    if (!child && (cs.dwExStyle & WS_EX_TOOLWINDOW))
        flags |= Qt::Tool;
    record->widget = new WindowWidget(hwnd, parent_widget, flags);
    // Shown by WS_VISIBLE only: Qt would show an unhidden child with its parent.
    record->widget->hide();
    // By its own style: a window made while its owner is disabled (a modal dialog) is not.
    record->widget->setEnabled(!(cs.style & WS_DISABLED));
    record->surface = std::make_shared<WidgetSurface>(record->widget);
    if (cs.lpszName && !child)
        record->widget->setWindowTitle(QString::fromUtf16(cs.lpszName));
    record->visible_at_create = cs.style & WS_VISIBLE;
    change_style(hwnd, 0, WS_VISIBLE); // shown after WM_CREATE
    add_record(record);
    sync_menu_bar(*record);
    place_window(*record, record->rect, SWP_NOREDRAW | SWP_NOSIZE | SWP_NOMOVE);
}

// WM_SIZE and WM_MOVE follow creation; WS_VISIBLE shows the window then.
void on_after_create(HWND hwnd) {
    auto record = find_record(hwnd);
    if (!record)
        return;
    RECT client = client_in_parent(*record);
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(client), height(client)));
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    InvalidateRect(hwnd, nullptr, TRUE);
    if (record->visible_at_create)
        ShowWindow(hwnd, SW_SHOW);
}

void on_destroyed(HWND hwnd) {
    auto record = find_record(hwnd);
    if (!record)
        return;
    remove_record(hwnd);
    static_cast<WidgetSurface&>(*record->surface).detach();
    record->widget->detach();
    record->widget->hide();
    record->widget->deleteLater();
}

void send_position(HWND hwnd, const WINDOWPOS& pos) {
    auto record = find_record(hwnd);
    if (!record)
        return;
    RECT client = client_in_parent(*record);
    if (!(pos.flags & SWP_NOSIZE)) {
        WPARAM kind = (style_of(hwnd) & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (style_of(hwnd) & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                       : SIZE_RESTORED;
        SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(width(client), height(client)));
    }
    if (!(pos.flags & SWP_NOMOVE))
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
}

bool default_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    switch (msg) {
    case WM_WINDOWPOSCHANGED:
        send_position(hwnd, *reinterpret_cast<const WINDOWPOS*>(lparam));
        return true;
    case WM_ERASEBKGND:
        *result = erase_background(hwnd, reinterpret_cast<HDC>(wparam));
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return true;
    }
    case WM_SETTEXT:
        if (auto record = find_record(hwnd); record && record->top_level)
            record->widget->setWindowTitle(
                QString::fromUtf16(lparam ? reinterpret_cast<LPCWSTR>(lparam) : u""));
        *result = TRUE;
        return true;
    case WM_SETICON:
    case WM_GETICON:
        *result = window_icon_message(hwnd, msg, wparam, lparam);
        return true;
    case WM_CONTEXTMENU:
        if (style_of(hwnd) & WS_CHILD)
            *result = SendMessageW(GetParent(hwnd), msg, wparam, lparam);
        return true;
    default:
        return default_control_colour(msg, wparam, result);
    }
}

} // namespace

void install_window_hooks() {
    win32::WindowHooks hooks;
    hooks.created = on_created;
    hooks.after_create = on_after_create;
    hooks.destroyed = on_destroyed;
    hooks.default_proc = default_proc;
    win32::set_window_hooks(std::move(hooks));
    create_invoker();
    register_controls();
}

void uninstall_window_hooks() {
    reset_cursor();
    unregister_controls();
    destroy_invoker();
    win32::set_window_hooks({});
}

} // namespace velm::ui
