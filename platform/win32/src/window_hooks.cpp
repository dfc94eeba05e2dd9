/*
 * Keeps the current window hooks as an immutable set behind a mutex; setting swaps in a new set,
 * so a reader holding an earlier snapshot keeps it intact.
 */
#include "window_hooks.h"

#include <mutex>

namespace velm::win32::user {
namespace {

std::mutex hooks_mutex;

std::shared_ptr<const WindowHooks>& installed() {
    static auto* hooks = new std::shared_ptr<const WindowHooks>(std::make_shared<WindowHooks>());
    return *hooks;
}

} // namespace

std::shared_ptr<const WindowHooks> window_hooks() {
    std::lock_guard lock(hooks_mutex);
    return installed();
}

} // namespace velm::win32::user

namespace velm::win32 {

void set_window_hooks(WindowHooks hooks) {
    // Built before the lock is taken, so the allocation stays outside it.
    auto next = std::make_shared<const WindowHooks>(std::move(hooks));
    std::lock_guard lock(user::hooks_mutex);
    user::installed() = std::move(next);
}

} // namespace velm::win32
