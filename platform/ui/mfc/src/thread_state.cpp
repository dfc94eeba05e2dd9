/*
 * Holds one ThreadState for each thread and one window map for the whole process. The map is
 * reached only through the three functions that take its mutex, while the thread state needs no
 * lock.
 */
#include "thread_state.h"

#include <mutex>

namespace velm::mfc {
namespace {

std::mutex& map_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::unordered_map<HWND, CWnd*>& permanent() {
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

} // namespace

ThreadState& thread_state() {
    thread_local ThreadState state;
    return state;
}

void map_window(HWND hwnd, CWnd* wnd) {
    std::lock_guard lock(map_mutex());
    permanent()[hwnd] = wnd;
}

void unmap_window(HWND hwnd) {
    std::lock_guard lock(map_mutex());
    permanent().erase(hwnd);
}

CWnd* mapped_window(HWND hwnd) {
    std::lock_guard lock(map_mutex());
    // Uses find, since operator[] would add a null entry for each unknown handle.
    auto it = permanent().find(hwnd);
    return it == permanent().end() ? nullptr : it->second;
}

// Calls nest when a handler sends another message: each level saves the outer message here and its
// destructor puts it back.
CurrentMessage::CurrentMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
    : saved_(thread_state().current) {
    thread_state().current = MSG{hwnd, message, wparam, lparam, 0, {}};
}

CurrentMessage::~CurrentMessage() {
    thread_state().current = saved_;
}

} // namespace velm::mfc

// Handles are let go before the wrappers are destroyed, so clearing the maps leaves the real
// windows alone. Pointers from FromHandle are dead after this.
void AFXAPI AfxDeleteTempMaps() {
    auto& state = velm::mfc::thread_state();
    for (auto& [hwnd, wnd] : state.temp_windows)
        wnd->m_hWnd = nullptr;
    for (auto& [hdc, dc] : state.temp_dcs)
        dc->Detach();
    for (auto& [handle, object] : state.temp_objects)
        object->Detach();
    for (auto& [handle, menu] : state.temp_menus)
        menu->Detach();
    state.temp_windows.clear();
    state.temp_dcs.clear();
    state.temp_objects.clear();
    state.temp_menus.clear();
}
