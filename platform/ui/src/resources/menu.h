// Menus as handle-table entries: items with their flags, ids, texts and pop-ups, for the calls
// that build and query them and for whatever shows them.
#pragma once

#include "velm/win32/object.h"
#include "velm_menus.h"

#include <mutex>
#include <string>
#include <vector>

namespace velm::ui {

struct MenuItem {
    UINT flags = 0; // MF_ state and kind bits, MF_POPUP for a pop-up
    UINT_PTR id = 0;
    std::u16string text;
    HMENU popup = nullptr;
};

class Menu final : public win32::Object {
public:
    explicit Menu(bool is_popup) : is_popup(is_popup) {}
    const bool is_popup;
    std::recursive_mutex mutex;
    std::vector<MenuItem> items;
};

std::shared_ptr<Menu> menu_of(HMENU menu);

} // namespace velm::ui
