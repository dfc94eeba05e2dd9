#include "sync_lock.h"

#include "irql.h"

#include <chrono>
#include <future>

namespace velm::kernel {

// The mutex is not recursive, so a thread that may already hold it must go through run_locked or
// run_or_defer. saved_irql_ belongs to the holder and is therefore written only after locking.
void SyncLock::acquire() {
    KIRQL saved = current_irql();
    mutex_.lock();
    owner_ = std::this_thread::get_id();
    saved_irql_ = saved;
    if (level_ > saved)
        set_irql(level_);
}

void SyncLock::release() {
    for (;;) {
        std::vector<std::function<void()>> work;
        // The list is emptied before its work runs, since that work may defer more and grow
        // deferred_ during the loop. The outer loop repeats until nothing is left.
        work.swap(deferred_);
        if (work.empty())
            break;
        for (auto& w : work)
            w();
    }
    // The level is copied and the owner cleared before unlocking; afterwards both fields belong to
    // the next holder.
    KIRQL saved = saved_irql_;
    owner_ = std::thread::id();
    mutex_.unlock();
    set_irql(saved);
}

void SyncLock::run_or_defer(std::function<void()> work) {
    if (held_by_me()) {
        deferred_.push_back(std::move(work));
        return;
    }
    acquire();
    work();
    release();
}

void SyncLock::run_locked(const std::function<void()>& work) {
    if (held_by_me()) {
        work();
        return;
    }
    acquire();
    work();
    release();
}

void TicketLock::lock() {
    // With next_ at 5 and serving_ at 3, this caller draws 5 and enters after two unlocks.
    const uint32_t ticket = next_.fetch_add(1, std::memory_order_relaxed);
    for (uint32_t now; (now = serving_.load(std::memory_order_acquire)) != ticket;)
        serving_.wait(now, std::memory_order_acquire);
}

void TicketLock::unlock() {
    serving_.fetch_add(1, std::memory_order_release);
    // Each waiter looks for its own number, so waking just one could wake the wrong thread.
    serving_.notify_all();
}

uint32_t TicketLock::waiting() const {
    // serving_ is read first; next_ can only have grown since, so the difference does not wrap.
    // With serving 3 and next_ 6, three tickets are out and two are waiting.
    const uint32_t serving = serving_.load();
    const uint32_t taken = next_.load() - serving;
    return taken > 0 ? taken - 1 : 0;
}

void Activity::begin() {
    std::lock_guard guard(mutex_);
    busy_++;
}

void Activity::end() {
    std::lock_guard guard(mutex_);
    if (--busy_ == 0)
        idle_.notify_all();
}

bool Activity::wait_idle(unsigned timeout_ms) {
    std::unique_lock guard(mutex_);
    return idle_.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return busy_ == 0; });
}

bool Activity::idle() {
    std::lock_guard guard(mutex_);
    return busy_ == 0;
}

Executor::Executor() : thread_([this] { run(); }) {}

Executor::~Executor() {
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void Executor::post(std::function<void()> work) {
    {
        std::lock_guard guard(mutex_);
        work_.push_back(std::move(work));
    }
    wake_.notify_all();
}

bool Executor::run_here_if_idle(const std::function<void()>& work) {
    {
        std::lock_guard guard(mutex_);
        if (busy_ || stop_ || !work_.empty())
            return false;
        // Setting busy_ keeps the worker asleep while work runs here without the mutex.
        busy_ = true;
        stand_in_ = std::this_thread::get_id();
    }
    work();
    bool queued;
    {
        std::lock_guard guard(mutex_);
        busy_ = false;
        stand_in_ = std::thread::id();
        // The worker ignores wake-ups while busy_ is set, so work or a stop that arrived meanwhile
        // must be signalled again.
        queued = !work_.empty() || stop_;
    }
    if (queued)
        wake_.notify_all();
    return true;
}

void Executor::flush() {
    // Waiting here for the worker's own queue would deadlock.
    if (on_worker())
        return;
    std::promise<void> done;
    auto future = done.get_future();
    post([&done] { done.set_value(); });
    future.wait();
}

void Executor::run() {
    std::unique_lock guard(mutex_);
    for (;;) {
        wake_.wait(guard, [&] { return !busy_ && (stop_ || !work_.empty()); });
        // Stopping takes effect only once the queue is empty, so work already posted still runs.
        if (work_.empty() && stop_)
            return;
        // Takes the whole batch so that its work can call post without holding up on the mutex;
        // later posts form the next batch.
        auto work = std::move(work_);
        work_.clear();
        busy_ = true;
        guard.unlock();
        for (auto& w : work)
            w();
        guard.lock();
        busy_ = false;
    }
}

} // namespace velm::kernel
