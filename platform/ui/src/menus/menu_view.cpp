/*
 * Builds Qt menus from win32 menu items one level at a time. fill empties a view and has add_item
 * make an action for each item; a submenu starts empty with an aboutToShow handler that notifies
 * the owner and then fills that level. The signal handlers share one MenuOwner, through which
 * choices and notifications reach the window.
 */
#include "menu_view.h"

#include "../resources/menu.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <type_traits>

namespace velm::ui {
namespace {

std::vector<MenuItem> items_of(HMENU menu) {
    auto m = menu_of(menu);
    if (!m)
        return {};
    // The items are copied under the lock, so it is not held while Qt objects are built from them.
    std::lock_guard lock(m->mutex);
    return m->items;
}

// WM_MENUSELECT for an item of `menu` highlighted by the mouse or the keys: its id (a submenu: its
// index) and state.
void notify_selected(QAction* action, HMENU menu, const MenuItem& item, UINT index,
                     const std::shared_ptr<MenuOwner>& owner) {
    // State and id are captured as the view is filled; a later change to the item shows in these
    // messages after the next fill.
    UINT flags = (item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | MF_HILITE |
                 (item.popup ? UINT(MF_POPUP) : 0u);
    UINT selected = item.popup ? index : UINT(item.id);
    QObject::connect(action, &QAction::hovered, action, [owner, menu, flags, selected] {
        if (owner->notify && IsWindow(owner->hwnd))
            SendMessageW(owner->hwnd, WM_MENUSELECT, MAKEWPARAM(selected, flags),
                         reinterpret_cast<LPARAM>(menu));
    });
}

// A menu of the bar closed: when no other one opened in its place, the menu is done with.
void notify_closed_later(QMenu* sub, const std::shared_ptr<MenuOwner>& owner) {
    // aboutToHide comes while this menu is still visible, so the test for another pop-up has to
    // wait for the event loop.
    QObject::connect(sub, &QMenu::aboutToHide, sub, [sub, owner] {
        QMetaObject::invokeMethod(
            sub,
            [owner] {
                if (!QApplication::activePopupWidget())
                    notify_menu_closed(*owner);
            },
            Qt::QueuedConnection);
    });
}

// Texts need no change: "&&" and "&x" mean the same to Qt, and a tab starts the shortcut column.
template <class View>
void add_item(View* view, HMENU menu, const MenuItem& item, UINT index,
              const std::shared_ptr<MenuOwner>& owner) {
    if (item.flags & MF_SEPARATOR) {
        view->addSeparator();
        return;
    }
    QAction* action;
    if (item.popup) {
        // `view` is the parent, which is how fill finds this submenu again to delete it.
        auto* sub = new QMenu(QString::fromStdU16String(item.text), view);
        fill_menu_view_on_open(sub, item.popup, index, owner);
        if constexpr (std::is_same_v<View, QMenuBar>)
            notify_closed_later(sub, owner);
        action = view->addMenu(sub);
    } else {
        action = view->addAction(QString::fromStdU16String(item.text));
        UINT id = UINT(item.id);
        // `chosen` is tested when the item is triggered, since the owner may clear it after the
        // connection is made.
        QObject::connect(action, &QAction::triggered, view, [owner, id] {
            if (owner->chosen)
                owner->chosen(id);
        });
    }
    if constexpr (std::is_same_v<View, QMenu>) // the bar's titles only open their menus
        notify_selected(action, menu, item, index, owner);
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    if (item.flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
}

template <class View> void fill(View* view, HMENU menu, const std::shared_ptr<MenuOwner>& owner) {
    view->clear();
    // clear() removes the actions but leaves submenus alive as children of the view; without this
    // loop each opening would add another set.
    for (auto* sub : view->template findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete sub;
    UINT index = 0;
    // Separators use up an index too, so it equals the item's position: in "Open, separator,
    // Recent" the submenu Recent has index 2.
    for (const auto& item : items_of(menu))
        add_item(view, menu, item, index++, owner);
}

} // namespace

void notify_menu_closed(const MenuOwner& owner) {
    // Flags of 0xFFFF with a null menu are the win32 sign for a closed menu.
    if (owner.notify && IsWindow(owner.hwnd))
        SendMessageW(owner.hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
}

void fill_menu_view(QMenu* view, HMENU menu, const std::shared_ptr<MenuOwner>& owner) {
    fill(view, menu, owner);
}

void fill_menu_bar(QMenuBar* bar, HMENU menu, const std::shared_ptr<MenuOwner>& owner) {
    fill(bar, menu, owner);
}

void fill_menu_view_on_open(QMenu* view, HMENU menu, UINT index,
                            const std::shared_ptr<MenuOwner>& owner) {
    // With notify off the message is skipped, but the view is still filled.
    QObject::connect(view, &QMenu::aboutToShow, view, [view, menu, index, owner] {
        if (owner->notify && IsWindow(owner->hwnd))
            SendMessageW(owner->hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                         MAKELPARAM(index, FALSE));
        fill_menu_view(view, menu, owner);
    });
}

} // namespace velm::ui
