/*
 * Keeps a window's menu handle in its GWLP_ID slot and mirrors it in a QMenuBar. SetMenu stores
 * the handle on the calling thread, then has the GUI thread run sync_menu_bar and place the window
 * again; DrawMenuBar only repeats the sync. A chosen item is posted, so its command is handled
 * from the queue and not inside Qt's signal.
 */
#include "menu_bar.h"

#include "../gui_call.h"
#include "../window_ops.h"
#include "../window_widget.h"
#include "menu_view.h"

#include <QMenuBar>

namespace velm::ui {

HMENU window_menu(HWND hwnd) {
    if (style_of(hwnd) & WS_CHILD)
        return nullptr;
    auto menu = reinterpret_cast<HMENU>(GetWindowLongPtrW(hwnd, GWLP_ID));
    // A handle whose menu has been destroyed counts as no menu.
    return IsMenu(menu) ? menu : nullptr;
}

void sync_menu_bar(WindowRecord& record) {
    HMENU menu = record.top_level ? window_menu(record.hwnd) : nullptr;
    if (!menu) {
        delete record.menu_bar;
        record.menu_bar = nullptr;
        return;
    }
    if (!record.menu_bar) {
        record.menu_bar = new QMenuBar(record.widget);
        // Keeps the bar inside the window on platforms that have a global menu bar.
        record.menu_bar->setNativeMenuBar(false);
        record.menu_bar->show();
    }
    auto owner = std::make_shared<MenuOwner>();
    owner->hwnd = record.hwnd;
    owner->chosen = [hwnd = record.hwnd](UINT id) {
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    };
    fill_menu_bar(record.menu_bar, menu, owner);
}

} // namespace velm::ui

using namespace velm::ui;

HMENU WINAPI GetMenu(HWND hWnd) {
    return window_menu(hWnd);
}

BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A child's slot holds its control id, which a menu handle would overwrite.
    if (style_of(hWnd) & WS_CHILD) {
        SetLastError(ERROR_CHILD_WINDOW_MENU);
        return FALSE;
    }
    if (hMenu && !IsMenu(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    SetWindowLongPtrW(hWnd, GWLP_ID, reinterpret_cast<LONG_PTR>(hMenu));
    call_on_gui_thread([hWnd] {
        if (auto record = find_record(hWnd)) {
            sync_menu_bar(*record);
            // The window keeps its rectangle; its client area changes size.
            UINT flags = move_record(*record, record->rect, SWP_NOZORDER | SWP_NOACTIVATE);
            // Without SWP_NOSIZE the notice counts as a size change, although the outer rectangle
            // is the same.
            notify_placed(*record, (flags & ~SWP_NOSIZE) | SWP_FRAMECHANGED);
        }
        return LRESULT(0);
    });
    return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    call_on_gui_thread([hWnd] {
        if (auto record = find_record(hWnd))
            sync_menu_bar(*record);
        return LRESULT(0);
    });
    return TRUE;
}
