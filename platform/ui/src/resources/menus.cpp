// Menus: building, querying and loading menu templates.
#include "menu.h"
#include "resource_registry.h"

#include "velm/win32/text.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace velm::ui {
namespace {

// The flags an item keeps and GetMenuState reports. MF_BYPOSITION and MF_END are left out because
// they describe a call or a template, not an item.
constexpr UINT kStateBits =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP;

HMENU create(bool popup) {
    return static_cast<HMENU>(win32::insert_handle(std::make_shared<Menu>(popup)));
}

// Unlike menu_of, sets the last error, for the calls that report a bad handle.
std::shared_ptr<Menu> checked_menu(HMENU menu) {
    auto m = menu_of(menu);
    if (!m)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

// The item an id or position names, searching pop-ups for an id; `use` runs under the owning
// menu's lock. False when there is none.
bool with_item(HMENU menu, UINT which, UINT flags, const std::function<void(MenuItem&)>& use,
               int depth = 0) {
    auto m = menu_of(menu);
    // The depth limit also ends the search when a menu contains itself; the mutex is recursive, so
    // locking it again on the way down does not block.
    if (!m || depth > 16)
        return false;
    std::lock_guard lock(m->mutex);
    if (flags & MF_BYPOSITION) {
        if (which >= m->items.size())
            return false;
        use(m->items[which]);
        return true;
    }
    // Plain items of this menu come first, then the contents of its pop-ups, so an id used at both
    // levels finds the outer item.
    for (auto& item : m->items)
        if (!item.popup && item.id == which) {
            use(item);
            return true;
        }
    for (auto& item : m->items)
        if (item.popup && with_item(item.popup, which, flags, use, depth + 1))
            return true;
    // Tried last because a pop-up's id is its handle value, which could equal some command id; the
    // command then takes precedence.
    for (auto& item : m->items)
        if (item.popup && item.id == which) { // a pop-up named by its handle
            use(item);
            return true;
        }
    return false;
}

MenuItem make_item(UINT flags, UINT_PTR id, LPCWSTR text) {
    MenuItem item;
    // Callers pass lookup flags in the same argument; masking keeps MF_BYPOSITION from being
    // stored with the item.
    item.flags = flags & (kStateBits | MF_POPUP | MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW);
    item.id = id;
    // For a pop-up, `id` is the submenu's handle. It stays in `id` as well, which lets with_item
    // find the pop-up by its handle.
    if (flags & MF_POPUP)
        item.popup = reinterpret_cast<HMENU>(id);
    // For the excluded kinds the pointer may be a bitmap handle or application data, so reading it
    // as a string would be wrong.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text)
        item.text = text;
    return item;
}

// One level of a menu template from `p`; false when it runs past `end`.
bool read_level(HMENU menu, const unsigned char*& p, const unsigned char* end, int depth) {
    auto word = [&]() -> std::optional<WORD> {
        // Checked before both bytes are read. `p` is the caller's pointer, so a nested level
        // leaves it where its parent has to continue.
        if (end - p < 2)
            return std::nullopt;
        WORD w = WORD(p[0] | (p[1] << 8));
        p += 2;
        return w;
    };
    if (depth > 16)
        return false;
    for (;;) {
        auto flags = word();
        if (!flags)
            return false;
        std::optional<WORD> id = WORD(0);
        // Pop-up entries have no id word: their text follows the flags at once. Reading one anyway
        // would swallow the first character.
        if (!(*flags & MF_POPUP) && !(id = word()))
            return false;
        std::u16string text;
        // Stops at the terminating zero, or when the data runs out.
        for (auto c = word(); c && *c; c = word())
            text += char16_t(*c);
        if (p > end)
            return false;
        // Drops MF_END: flags 0x90 give kind 0x10, MF_POPUP, while the end mark stays in `flags`
        // for the test below.
        UINT kind = *flags & (MF_POPUP | kStateBits);
        if (*flags & MF_POPUP) {
            HMENU sub = create(true);
            // Attached before it is filled, so that when reading fails, destroying the top menu
            // also frees the half-built pop-ups.
            AppendMenuW(menu, kind, reinterpret_cast<UINT_PTR>(sub), text.c_str());
            if (!read_level(sub, p, end, depth + 1))
                return false;
        } else if (*id == 0 && text.empty() && !(*flags & ~MF_END)) {
            // An entry with id 0, no text and no flag other than MF_END stands for a separator.
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, kind, *id, text.c_str());
        }
        // Tested after the nested level has been read: on a pop-up entry the mark ends the level
        // that contains it, not the pop-up's own.
        if (*flags & MF_END)
            return true;
    }
}

HMENU load_template(const unsigned char* data, size_t size) {
    if (size < 4) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Bytes 2 and 3 give the number of extra header bytes before the first item; with 0 the items
    // start at offset 4.
    size_t header = size_t(data[2] | (data[3] << 8));
    const unsigned char* p = data + 4 + header;
    HMENU menu = create(false);
    // The size test comes first, so read_level does not run when the header alone exceeds the
    // data.
    if (4 + header > size || !read_level(menu, p, data + size, 0)) {
        DestroyMenu(menu);
        // Set after DestroyMenu, whose own calls could otherwise replace the code.
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menu;
}

} // namespace

std::shared_ptr<Menu> menu_of(HMENU menu) {
    return win32::lookup_handle_as<Menu>(menu);
}

} // namespace velm::ui

using namespace velm::ui;
namespace win32 = velm::win32;

HMENU WINAPI CreateMenu(void) {
    return create(false);
}

HMENU WINAPI CreatePopupMenu(void) {
    return create(true);
}

BOOL WINAPI DestroyMenu(HMENU hMenu) {
    auto m = checked_menu(hMenu);
    if (!m)
        return FALSE;
    std::vector<MenuItem> items;
    {
        std::lock_guard lock(m->mutex);
        // Emptying the list first lets the pop-ups be destroyed without holding this lock. It also
        // ends the recursion if a menu contains itself, since the second visit finds no items.
        items.swap(m->items);
    }
    for (auto& item : items)
        if (item.popup)
            DestroyMenu(item.popup);
    return win32::remove_handle(hMenu);
}

BOOL WINAPI IsMenu(HMENU hMenu) {
    return menu_of(hMenu) != nullptr;
}

BOOL WINAPI InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                        LPCWSTR lpNewItem) {
    auto m = checked_menu(hMenu);
    if (!m)
        return FALSE;
    std::lock_guard lock(m->mutex);
    auto at = m->items.end();
    // UINT(-1) appends whatever the flags say, which is what AppendMenuW relies on.
    if (uPosition != UINT(-1)) {
        // A position past the end is clamped: 9 in a menu of three items appends. By id, this
        // menu's own items are searched, not its pop-ups, and a miss also appends.
        if (uFlags & MF_BYPOSITION)
            at = m->items.begin() + std::min<size_t>(uPosition, m->items.size());
        else
            at = std::find_if(m->items.begin(), m->items.end(),
                              [&](const MenuItem& i) { return i.id == uPosition; });
    }
    m->items.insert(at, make_item(uFlags, uIDNewItem, lpNewItem));
    return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    return InsertMenuW(hMenu, UINT(-1), uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                        LPCWSTR lpNewItem) {
    // `uFlags` both selects the lookup and describes the replacement; nothing of the old item is
    // carried over.
    return with_item(hMnu, uPosition, uFlags,
                     [&](MenuItem& item) { item = make_item(uFlags, uIDNewItem, lpNewItem); });
}

BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    auto m = checked_menu(hMenu);
    if (!m)
        return FALSE;
    // Works on this menu's own items without descending into pop-ups. Just the entry goes: a
    // removed pop-up stays a valid menu, which DeleteMenu depends on.
    std::lock_guard lock(m->mutex);
    for (size_t i = 0; i < m->items.size(); ++i)
        if ((uFlags & MF_BYPOSITION) ? i == uPosition : m->items[i].id == uPosition) {
            m->items.erase(m->items.begin() + ptrdiff_t(i));
            return TRUE;
        }
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    HMENU popup = nullptr;
    // The handle has to be read before RemoveMenu erases the item that holds it.
    with_item(hMenu, uPosition, uFlags, [&](MenuItem& item) { popup = item.popup; });
    if (!RemoveMenu(hMenu, uPosition, uFlags))
        return FALSE;
    // Destroyed after the removal has succeeded, so no entry is left pointing at a dead menu when
    // RemoveMenu fails.
    if (popup)
        DestroyMenu(popup);
    return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
    HMENU popup = nullptr;
    if (nPos >= 0)
        with_item(hMenu, UINT(nPos), MF_BYPOSITION, [&](MenuItem& item) { popup = item.popup; });
    return popup;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
    auto m = checked_menu(hMenu);
    // -1 sets a bad handle apart from an empty menu, which gives 0.
    if (!m)
        return -1;
    std::lock_guard lock(m->mutex);
    return int(m->items.size());
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
    UINT id = UINT(-1);
    if (nPos >= 0)
        with_item(hMenu, UINT(nPos), MF_BYPOSITION, [&](MenuItem& item) {
            // A pop-up has no command id to report, so it leaves -1, as does a position without an
            // item.
            if (!item.popup)
                id = UINT(item.id);
        });
    return id;
}

int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
    std::u16string text;
    if (!with_item(hMenu, uIDItem, flags, [&](MenuItem& item) { text = item.text; }))
        return 0;
    // Without a buffer, the answer is the length needed, not counting the terminator.
    if (!lpString || cchMax <= 0)
        return int(text.size());
    // `cchMax` includes the terminator: "Open" with a limit of 3 stores "Op" and a zero, and
    // returns 2.
    size_t n = std::min(text.size(), size_t(cchMax - 1));
    std::copy_n(text.begin(), n, lpString);
    lpString[n] = 0;
    return int(n);
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    UINT state = UINT(-1);
    with_item(hMenu, uId, uFlags, [&](MenuItem& item) {
        state = item.flags & (kStateBits | MF_SEPARATOR | MF_POPUP);
        // For a pop-up the low byte keeps the flags and the bits above it hold the item count:
        // MF_POPUP with three items gives 0x310.
        if (item.popup)
            state = (state & 0xFF) | UINT(GetMenuItemCount(item.popup)) << 8;
    });
    return state;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    DWORD old = DWORD(-1);
    with_item(hMenu, uIDCheckItem, uCheck, [&](MenuItem& item) {
        // The result is the previous check state, so 0 means unchecked and -1 means no such item.
        old = item.flags & MF_CHECKED;
        item.flags = (item.flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    });
    return old;
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    int old = -1;
    with_item(hMenu, uIDEnableItem, uEnable, [&](MenuItem& item) {
        // Returns the old state despite the BOOL type: 0 means the item was enabled, not that the
        // call failed, and -1 that it was not found.
        old = int(item.flags & (MF_GRAYED | MF_DISABLED));
        // Both bits are cleared before the new ones go in, so passing neither enables the item.
        item.flags =
            (item.flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    });
    return old;
}

HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
    auto data = resource_data(hInstance, RT_MENU, lpMenuName);
    if (data.empty())
        return nullptr;
    return load_template(data.data(), data.size());
}

HMENU WINAPI LoadMenuIndirectW(const void* lpMenuTemplate) {
    if (!lpMenuTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The template's end is its last item's end flag; the bound only stops a runaway walk.
    return load_template(static_cast<const unsigned char*>(lpMenuTemplate), size_t(1) << 20);
}
