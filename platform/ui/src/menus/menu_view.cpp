#include "menu_view.h"

#include "../resources/menu.h"

#include <QMenu>
#include <QMenuBar>

namespace velm::ui {
namespace {

std::vector<MenuItem> items_of(HMENU menu) {
    auto m = menu_of(menu);
    if (!m)
        return {};
    std::lock_guard lock(m->mutex);
    return m->items;
}

// Texts need no change: "&&" and "&x" mean the same to Qt, and a tab starts the shortcut column.
template <class View>
void add_item(View* view, const MenuItem& item, UINT index,
              const std::shared_ptr<MenuOwner>& owner) {
    if (item.flags & MF_SEPARATOR) {
        view->addSeparator();
        return;
    }
    QAction* action;
    if (item.popup) {
        auto* sub = new QMenu(QString::fromStdU16String(item.text), view);
        fill_menu_view_on_open(sub, item.popup, index, owner);
        action = view->addMenu(sub);
    } else {
        action = view->addAction(QString::fromStdU16String(item.text));
        UINT id = UINT(item.id);
        QObject::connect(action, &QAction::triggered, view, [owner, id] {
            if (owner->chosen)
                owner->chosen(id);
        });
    }
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    if (item.flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
}

template <class View> void fill(View* view, HMENU menu, const std::shared_ptr<MenuOwner>& owner) {
    view->clear();
    for (auto* sub : view->template findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete sub;
    UINT index = 0;
    for (const auto& item : items_of(menu))
        add_item(view, item, index++, owner);
}

} // namespace

void fill_menu_view(QMenu* view, HMENU menu, const std::shared_ptr<MenuOwner>& owner) {
    fill(view, menu, owner);
}

void fill_menu_bar(QMenuBar* bar, HMENU menu, const std::shared_ptr<MenuOwner>& owner) {
    fill(bar, menu, owner);
}

void fill_menu_view_on_open(QMenu* view, HMENU menu, UINT index,
                            const std::shared_ptr<MenuOwner>& owner) {
    QObject::connect(view, &QMenu::aboutToShow, view, [view, menu, index, owner] {
        if (owner->notify && IsWindow(owner->hwnd))
            SendMessageW(owner->hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                         MAKELPARAM(index, FALSE));
        fill_menu_view(view, menu, owner);
    });
}

} // namespace velm::ui
