/*
 * Keeps one process-wide callback, empty until set, and calls it with the window handle passed to
 * notify_create_observer.
 */
#include "velm/ui/create_observer.h"

#include <atomic>

namespace velm::ui {
namespace {

std::atomic<void (*)(HWND)> observer_fn{nullptr};

} // namespace

void set_create_observer(void (*observer)(HWND hwnd)) {
    observer_fn = observer;
}

void notify_create_observer(HWND hwnd) {
    // Loaded once, so the check and the call use the same pointer.
    if (auto fn = observer_fn.load())
        fn(hwnd);
}

} // namespace velm::ui
