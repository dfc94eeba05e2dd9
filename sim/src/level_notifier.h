// Tells one callback about changes of a level (the interrupt line, presence) without holding
// the card's lock, in order, and never twice at once. A callback may call back into the card.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velm::sim {

class LevelNotifier {
public:
    explicit LevelNotifier(bool level) : level_(level), notified_(level) {}

    bool level() const { return level_.load(); }
    // Records the level; the callback hears of it at the next deliver().
    void set(bool level) { level_.store(level); }

    // Calls the callback until it has heard the current level. Call without the card's lock.
    void deliver();

    // Replaces the callback, after any delivery on another thread has finished. The new
    // callback hears only of later changes.
    void set_callback(std::function<void(bool)> callback);

private:
    std::atomic<bool> level_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::function<void(bool)> callback_;
    bool notified_;
    bool delivering_ = false;
    std::thread::id deliverer_;
};

} // namespace velm::sim
