/*
 * Maps HWND values to shared Window entries and answers questions about order, ownership and class
 * by scanning them. Most functions take a UserLock argument as a sign that the caller holds the
 * lock, so several calls can work on one consistent state. Sibling order exists only as each
 * window's z value: children_of sorts by it and restack rewrites it. call_window_proc differs in
 * taking the lock itself, and it lets go before running the procedure.
 */
#include "window_table.h"

#include "handleapi.h"

#include <algorithm>
#include <unordered_map>

namespace velm::win32::user {
namespace {

struct Table {
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    // Only ever grows, which is what keeps handles from being reused: the first is 0x10010, the
    // next 0x10014.
    uintptr_t next = 0x10010;
};

Table& table() {
    static auto* t = new Table;
    return *t;
}

uintptr_t key(HWND hwnd) {
    return reinterpret_cast<uintptr_t>(hwnd);
}

} // namespace

HWND insert_window(std::shared_ptr<Window> window, const UserLock&) {
    auto& t = table();
    HWND hwnd = reinterpret_cast<HWND>(t.next);
    t.next += 4;
    window->handle = hwnd;
    // Uses the counter after its step, so the first window has handle 0x10010 and z 0x10014, and
    // the next window gets a larger z.
    window->z = t.next;
    t.windows.emplace(key(hwnd), std::move(window));
    return hwnd;
}

// The shared pointer keeps the Window alive for its holder even after erase_window removes the
// entry.
std::shared_ptr<Window> find_window(HWND hwnd, const UserLock&) {
    auto& w = table().windows;
    auto it = w.find(key(hwnd));
    return it == w.end() ? nullptr : it->second;
}

std::shared_ptr<Window> find_own_window(HWND hwnd, DWORD other_thread_error, const UserLock& held) {
    auto window = find_window(hwnd, held);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (window->thread_id != current_thread_id()) {
        SetLastError(other_thread_error);
        return nullptr;
    }
    return window;
}

void erase_window(HWND hwnd, const UserLock&) {
    table().windows.erase(key(hwnd));
}

std::vector<HWND> windows_of_thread(DWORD thread_id, const UserLock&) {
    std::vector<HWND> found;
    for (auto& [value, window] : table().windows)
        if (window->thread_id == thread_id)
            found.push_back(window->handle);
    return found;
}

std::vector<HWND> children_of(HWND parent, const UserLock&) {
    std::vector<std::shared_ptr<Window>> siblings;
    for (auto& [value, window] : table().windows)
        if (window->parent == parent)
            siblings.push_back(window);
    // The map has no useful order, so z alone gives the result its sequence.
    std::ranges::sort(siblings, {}, &Window::z);
    std::vector<HWND> found;
    for (auto& window : siblings)
        found.push_back(window->handle);
    return found;
}

// Keeps the match with the smallest z as it scans, which gives the topmost one without sorting.
HWND child_with_id(HWND parent, INT_PTR id, const UserLock&) {
    const Window* found = nullptr;
    for (auto& [value, window] : table().windows)
        if (window->parent == parent && reinterpret_cast<INT_PTR>(window->menu) == id &&
            (!found || window->z < found->z))
            found = window.get();
    return found ? found->handle : nullptr;
}

bool restack(HWND hwnd, HWND insert_after, const UserLock& held) {
    auto window = find_window(hwnd, held);
    if (!window)
        return false;
    auto order = children_of(window->parent, held);
    std::erase(order, hwnd);
    // The lookup cannot fail here, since the handles were listed under the same lock.
    auto topmost = [&](HWND w) { return (find_window(w, held)->ex_style & WS_EX_TOPMOST) != 0; };
    auto at = order.end();
    // With topmost T and ordinary A and B, raising B gives T, B, A; a topmost window goes to the
    // very front.
    if (insert_after == HWND_TOP)
        at = (window->ex_style & WS_EX_TOPMOST) ? order.begin()
                                                : std::ranges::find_if_not(order, topmost);
    else if (insert_after != HWND_BOTTOM) {
        at = std::ranges::find(order, insert_after);
        // Fails before any z has changed when `insert_after` is no sibling, or is `hwnd` itself,
        // which was just taken out.
        if (at == order.end())
            return false;
        ++at;
    }
    order.insert(at, hwnd);
    // Renumbers from the new front window's z. With A, B, C at 20, 24, 28, moving A below B gives
    // B 24, A 25, C 26.
    uint64_t base = order.empty() ? 0 : find_window(order.front(), held)->z;
    for (HWND w : order)
        find_window(w, held)->z = base++;
    return true;
}

std::vector<HWND> owned_by(HWND owner, const UserLock&) {
    std::vector<HWND> found;
    for (auto& [value, window] : table().windows)
        if (window->owner == owner)
            found.push_back(window->handle);
    // Handles grow with each insertion, so sorting them gives creation order.
    std::ranges::sort(found);
    return found;
}

bool class_has_windows(const WindowClass& window_class, const UserLock&) {
    for (auto& [value, window] : table().windows)
        if (window->window_class.get() == &window_class)
            return true;
    return false;
}

LRESULT call_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROC proc{};
    {
        auto lock = lock_user();
        auto window = find_window(hwnd, lock);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Copied under the lock and called after the block ends, so the procedure can call
        // functions that take the lock. Reading it on each call means a procedure set through
        // SetWindowLongPtrW applies from the next message.
        proc = window->proc;
    }
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

} // namespace velm::win32::user
