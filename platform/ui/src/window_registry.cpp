/*
 * Maps window handles to shared records under one mutex, so any thread can look a window up. The
 * lookups return shared pointers, which keep a record alive after remove_record has taken it out
 * of the map. The mutex is not recursive: code that holds window_lock() must not call these
 * functions.
 */
#include "window_registry.h"

#include "window_widget.h"

#include <algorithm>
#include <unordered_map>

namespace velm::ui {
namespace {

std::mutex registry_mutex;
std::unordered_map<HWND, RecordPtr> registry;

} // namespace

std::unique_lock<std::mutex> window_lock() {
    return std::unique_lock(registry_mutex);
}

RecordPtr find_record(HWND hwnd) {
    auto lock = window_lock();
    auto it = registry.find(hwnd);
    return it == registry.end() ? nullptr : it->second;
}

void add_record(RecordPtr record) {
    auto lock = window_lock();
    registry[record->hwnd] = std::move(record);
}

void remove_record(HWND hwnd) {
    auto lock = window_lock();
    registry.erase(hwnd);
}

std::vector<RecordPtr> all_records() {
    auto lock = window_lock();
    std::vector<RecordPtr> all;
    for (auto& [hwnd, record] : registry)
        all.push_back(record);
    // The map has no fixed order; sorting by handle makes the result repeatable.
    std::ranges::sort(all, {}, [](const RecordPtr& r) { return r->hwnd; });
    return all;
}

std::shared_ptr<WindowSurface> surface_of(HWND hwnd) {
    auto record = find_record(hwnd);
    return record ? record->surface : nullptr;
}

QWidget* widget_of(HWND hwnd) {
    auto record = find_record(hwnd);
    return record ? record->widget : nullptr;
}

HWND hwnd_of(const QWidget* widget) {
    auto* window = dynamic_cast<const WindowWidget*>(widget);
    return window ? window->hwnd() : nullptr;
}

} // namespace velm::ui
