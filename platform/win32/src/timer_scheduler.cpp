// Timers are kept in one list under one lock; a thread sleeps until the earliest due time of
// the real clock. On the manual clock only advance_timer_clock moves time, and it starts the
// callbacks itself, so a test that advances and then waits for the pool sees them all.
#include "timer_scheduler.h"

#include "thread_pool.h"

#include "velm/win32/thread_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace velm::win32::timers {
namespace {

thread_local const QueueTimer* t_running_timer = nullptr;

uint64_t real_ms() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class Scheduler {
public:
    void schedule(const std::shared_ptr<QueueTimer>& timer, DWORD due_ms) {
        std::unique_lock lock(lock_);
        timer->due = now() + due_ms;
        timers_.push_back(timer);
        if (!thread_started_) {
            thread_started_ = true;
            std::thread([this] { run(); }).detach();
        }
        wake_.notify_all();
        start(take_due(), lock);
    }

    bool cancel(std::span<const std::shared_ptr<QueueTimer>> timers) {
        std::lock_guard guard(lock_);
        bool running = false;
        for (const auto& timer : timers) {
            timer->deleted = true;
            std::erase(timers_, timer);
            running = running || timer->running > 0;
        }
        return running;
    }

    void wait_finished(std::span<const std::shared_ptr<QueueTimer>> timers) {
        std::unique_lock lock(lock_);
        finished_.wait(lock, [&] {
            return std::all_of(timers.begin(), timers.end(), [](const auto& timer) {
                return timer->queued == 0 && timer->running == self_count(*timer);
            });
        });
    }

    void set_manual(bool manual) {
        std::lock_guard guard(lock_);
        if (manual == manual_)
            return;
        uint64_t at = now();
        manual_ = manual;
        offset_ = manual ? at : at - real_ms();
        wake_.notify_all();
    }

    void advance(DWORD ms) {
        std::unique_lock lock(lock_);
        if (!manual_)
            return;
        offset_ += ms;
        start(take_due(), lock);
    }

private:
    static int self_count(const QueueTimer& timer) { return t_running_timer == &timer ? 1 : 0; }

    // Manual: offset_ is the time; real: the time is the real clock plus offset_.
    uint64_t now() const { return manual_ ? offset_ : real_ms() + offset_; }

    // With the lock held: the timers whose callbacks start now, in due order (each once,
    // however many of its due times the clock passed), counted as queued; each one's next due
    // time becomes the first one after now.
    std::vector<std::shared_ptr<QueueTimer>> take_due() {
        uint64_t at = now();
        std::vector<std::tuple<uint64_t, size_t, std::shared_ptr<QueueTimer>>> due;
        for (size_t i = 0; i < timers_.size(); ++i) {
            auto& timer = timers_[i];
            if (timer->due > at)
                continue;
            due.emplace_back(timer->due, i, timer);
            if (timer->period == 0)
                timer->due = UINT64_MAX;
            else
                timer->due += (at - timer->due) / timer->period * timer->period + timer->period;
        }
        std::erase_if(timers_, [](const auto& timer) { return timer->due == UINT64_MAX; });
        std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
            return std::tie(std::get<0>(a), std::get<1>(a)) <
                   std::tie(std::get<0>(b), std::get<1>(b));
        });
        std::vector<std::shared_ptr<QueueTimer>> starting;
        for (auto& [when, index, timer] : due) {
            ++timer->queued;
            starting.push_back(std::move(timer));
        }
        return starting;
    }

    // Hands the callbacks to the pool with the lock let go (starting a pool thread takes a
    // while, and the callbacks need the lock); returns with the lock held again.
    void start(std::vector<std::shared_ptr<QueueTimer>> timers,
               std::unique_lock<std::mutex>& lock) {
        if (timers.empty())
            return;
        lock.unlock();
        std::vector<std::shared_ptr<QueueTimer>> refused;
        for (auto& timer : timers)
            if (!pool::submit([this, timer] { run_callback(timer); }))
                refused.push_back(timer);
        lock.lock();
        for (auto& timer : refused)
            --timer->queued;
        if (!refused.empty())
            finished_.notify_all();
    }

    void run_callback(const std::shared_ptr<QueueTimer>& timer) {
        {
            std::lock_guard guard(lock_);
            --timer->queued;
            if (timer->deleted) {
                finished_.notify_all();
                return;
            }
            ++timer->running;
        }
        t_running_timer = timer.get();
        timer->callback(timer->parameter, TRUE);
        t_running_timer = nullptr;
        std::lock_guard guard(lock_);
        --timer->running;
        finished_.notify_all();
    }

    void run() {
        std::unique_lock lock(lock_);
        for (;;) {
            if (manual_ || timers_.empty()) {
                wake_.wait(lock);
            } else {
                uint64_t next = UINT64_MAX;
                for (const auto& timer : timers_)
                    next = std::min(next, timer->due);
                uint64_t at = now();
                if (next > at)
                    wake_.wait_for(lock, std::chrono::milliseconds(next - at));
            }
            if (!manual_)
                start(take_due(), lock);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::vector<std::shared_ptr<QueueTimer>> timers_;
    bool manual_ = false;
    uint64_t offset_ = 0;
    bool thread_started_ = false;
};

// Never destroyed: the scheduler thread and pool threads may outlive static destructors.
Scheduler& scheduler() {
    static auto* s = new Scheduler;
    return *s;
}

} // namespace

void schedule(const std::shared_ptr<QueueTimer>& timer, DWORD due_ms) {
    scheduler().schedule(timer, due_ms);
}
bool cancel(std::span<const std::shared_ptr<QueueTimer>> timers) {
    return scheduler().cancel(timers);
}
void wait_finished(std::span<const std::shared_ptr<QueueTimer>> timers) {
    scheduler().wait_finished(timers);
}

} // namespace velm::win32::timers

namespace velm::win32 {

void use_manual_timer_clock(bool manual) {
    timers::scheduler().set_manual(manual);
}
void advance_timer_clock(DWORD ms) {
    timers::scheduler().advance(ms);
}

} // namespace velm::win32
