// Qt menus that show win32 menus. A menu is filled from its items each time it opens, right after
// the owner got WM_INITMENUPOPUP, so update handlers decide the states shown. The owner hears of
// highlighted items and of the menu's end through WM_MENUSELECT.
#pragma once

#include "windows.h"

#include <functional>
#include <memory>

class QMenu;
class QMenuBar;

namespace velm::ui {

struct MenuOwner {
    HWND hwnd = nullptr;
    bool notify = true;               // WM_INITMENUPOPUP and WM_MENUSELECT
    std::function<void(UINT)> chosen; // the id of the item chosen
};

// WM_MENUSELECT that tells the owner its menu closed.
void notify_menu_closed(const MenuOwner& owner);

// Fills `view` from `menu` now; its pop-ups are filled as they open. The owner gets
// WM_MENUSELECT for each item highlighted.
void fill_menu_view(QMenu* view, HMENU menu, const std::shared_ptr<MenuOwner>& owner);

// Fills a menu bar from `menu`: its pop-ups are filled as they open.
void fill_menu_bar(QMenuBar* bar, HMENU menu, const std::shared_ptr<MenuOwner>& owner);

// Sends WM_INITMENUPOPUP for `menu` (its `index` in the parent menu) and fills `view` each
// time `view` is about to show.
void fill_menu_view_on_open(QMenu* view, HMENU menu, UINT index,
                            const std::shared_ptr<MenuOwner>& owner);

} // namespace velm::ui
