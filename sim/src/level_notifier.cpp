/*
 * Hands level changes to one callback with mutex_ released during the call, while delivering_
 * keeps other threads from calling it at the same time.
 */
#include "level_notifier.h"

namespace velm::sim {

void LevelNotifier::deliver() {
    std::unique_lock lock(mutex_);
    if (delivering_) {
        return; // the thread delivering looks at the level again before it stops
    }
    delivering_ = true;
    deliverer_ = std::this_thread::get_id();
    while (callback_ && level_.load() != notified_) {
        bool level = level_.load();
        // Noted before the call, so a change during it runs the loop again; a level that flips and
        // returns meanwhile goes unheard.
        notified_ = level;
        auto callback = callback_;
        lock.unlock();
        callback(level);
        lock.lock();
    }
    delivering_ = false;
    idle_.notify_all();
}

void LevelNotifier::set_callback(std::function<void(bool)> callback) {
    std::unique_lock lock(mutex_);
    auto self = std::this_thread::get_id();
    // A callback that replaces itself must not wait for its own delivery to end.
    idle_.wait(lock, [&] { return !delivering_ || deliverer_ == self; });
    callback_ = std::move(callback);
    notified_ = level_.load();
}

} // namespace velm::sim
