#include "window_registry.h"

#include <QWidget>

#include <unordered_map>

namespace velm::ui {
namespace {

struct Entry {
    QWidget* widget = nullptr;
    std::shared_ptr<WindowSurface> surface;
};

// Read from any thread (surface_of), written by the GUI thread.
std::mutex registry_mutex;
std::unordered_map<HWND, Entry> registry;

} // namespace

void register_window(HWND hwnd, QWidget* widget, std::shared_ptr<WindowSurface> surface) {
    std::lock_guard lock(registry_mutex);
    registry[hwnd] = Entry{widget, std::move(surface)};
}

void unregister_window(HWND hwnd) {
    std::lock_guard lock(registry_mutex);
    registry.erase(hwnd);
}

std::shared_ptr<WindowSurface> surface_of(HWND hwnd) {
    std::lock_guard lock(registry_mutex);
    auto it = registry.find(hwnd);
    return it == registry.end() ? nullptr : it->second.surface;
}

QWidget* widget_of(HWND hwnd) {
    std::lock_guard lock(registry_mutex);
    auto it = registry.find(hwnd);
    return it == registry.end() ? nullptr : it->second.widget;
}

HWND hwnd_of(const QWidget* widget) {
    if (!widget)
        return nullptr;
    std::lock_guard lock(registry_mutex);
    for (const auto& [hwnd, entry] : registry)
        if (entry.widget == widget)
            return hwnd;
    return nullptr;
}

} // namespace velm::ui
