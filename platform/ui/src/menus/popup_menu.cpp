// TrackPopupMenuEx: a Qt pop-up behind a window of the menu class, whose nested loop keeps
// dispatching posts and timers. Tests get the window through the modal hook.
#include "menu_view.h"

#include "../resources/menu.h"
#include "../window_registry.h"
#include "velm/ui/gui_thread.h"
#include "velm/ui/modal_hook.h"

#include <QMenu>
#include <QPointer>

namespace velm::ui {
namespace {

constexpr LPCWSTR kMenuClass = u"#32768";

bool tracking = false; // GUI thread

HWND create_menu_window(HWND owner) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kMenuClass;
    RegisterClassExW(&wc); // kept once made
    return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kMenuClass, nullptr, WS_POPUP, 0, 0, 0,
                           0, owner, nullptr, nullptr, nullptr);
}

// The top-left corner that puts the menu's alignment point at `at`.
QPoint aligned(QPoint at, QSize size, UINT flags) {
    if (flags & TPM_RIGHTALIGN)
        at.rx() -= size.width();
    else if (flags & TPM_CENTERALIGN)
        at.rx() -= size.width() / 2;
    if (flags & TPM_BOTTOMALIGN)
        at.ry() -= size.height();
    else if (flags & TPM_VCENTERALIGN)
        at.ry() -= size.height() / 2;
    return at;
}

// The chosen item's id, 0 when the menu closed without a choice.
UINT track(HMENU menu, UINT flags, QPoint at, HWND owner) {
    HWND window = create_menu_window(owner);
    if (!window)
        return 0;
    UINT chosen = 0;
    bool closed = false;
    auto menu_owner = std::make_shared<MenuOwner>();
    menu_owner->hwnd = owner;
    menu_owner->notify = !(flags & TPM_NONOTIFY);
    menu_owner->chosen = [&](UINT id) { chosen = id; };
    QPointer<QMenu> view = new QMenu(widget_of(window)); // goes with the window
    QObject::connect(view, &QMenu::aboutToHide, view, [&closed] { closed = true; });
    if (menu_owner->notify)
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    fill_menu_view(view, menu, menu_owner);
    view->popup(aligned(at, view->sizeHint(), flags));
    run_modal_hook(window);
    run_modal_loop([&] { return chosen || closed || !IsWindow(owner); });
    if (view) {
        QObject::disconnect(view, &QMenu::aboutToHide, nullptr, nullptr);
        view->hide();
    }
    menu_owner->chosen = nullptr;
    DestroyWindow(window);
    notify_menu_closed(*menu_owner);
    return chosen;
}

} // namespace
} // namespace velm::ui

using namespace velm::ui;

BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS) {
    if (!menu_of(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(hwnd) || !GuiThread::is_gui_thread()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (tracking) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    tracking = true;
    UINT id = track(hMenu, uFlags, QPoint(x, y), hwnd);
    tracking = false;
    if (uFlags & TPM_RETURNCMD)
        return BOOL(id);
    if (id && !(uFlags & TPM_NONOTIFY) && IsWindow(hwnd))
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}
