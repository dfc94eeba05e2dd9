// The device's synchronisation lock: queue, cancel, DPC and timer callbacks of a device with
// device scope run one at a time under it, at DISPATCH_LEVEL (or PASSIVE_LEVEL for a passive
// execution level). Work that becomes due while the current thread holds it (a forwarded
// request's dispatch) runs just before the lock is released, never nested in a callback.
#pragma once

#include "ntddk.h"

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velm::kernel {

class SyncLock {
public:
    explicit SyncLock(KIRQL level = DISPATCH_LEVEL) : level_(level) {}

    void acquire();
    void release();
    bool held_by_me() const { return owner_.load() == std::this_thread::get_id(); }

    // Runs now under the lock, or, when this thread holds it, just before it is released.
    void run_or_defer(std::function<void()> work);
    // Runs under the lock, taking it unless this thread already holds it.
    void run_locked(const std::function<void()>& work);

private:
    KIRQL level_;
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    std::vector<std::function<void()>> deferred_;
    KIRQL saved_irql_ = PASSIVE_LEVEL;
};

// A lock taken in the order it was asked for, as a spin lock is on a real machine, where a taker
// on another processor gets it before its holder can take it again. Meets BasicLockable.
class TicketLock {
public:
    void lock();
    void unlock();
    // Takers waiting behind the holder (a snapshot).
    uint32_t waiting() const;

private:
    std::atomic<uint32_t> next_{0};
    std::atomic<uint32_t> serving_{0};
};

// Counts callbacks of a device that are queued or running, for wait_idle.
class Activity {
public:
    void begin();
    void end();
    bool wait_idle(unsigned timeout_ms);
    bool idle();

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    long busy_ = 0;
};

// One worker thread running posted work in order, one piece at a time.
class Executor {
public:
    Executor();
    ~Executor();
    void post(std::function<void()> work);
    // Runs work on the calling thread in the worker's stead when nothing is queued or running,
    // which spares waking the worker; false, without running it, otherwise. Work posted
    // meanwhile runs after it.
    bool run_here_if_idle(const std::function<void()>& work);
    // Waits until everything posted before this call has run (not from the worker itself).
    void flush();
    // On the worker, or on a thread running work in its stead.
    bool on_worker() const {
        const auto self = std::this_thread::get_id();
        return self == thread_.get_id() || self == stand_in_.load();
    }

private:
    void run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::function<void()>> work_;
    bool stop_ = false;
    bool busy_ = false; // work runs, on the worker or a stand-in
    std::atomic<std::thread::id> stand_in_{};
    std::thread thread_;
};

} // namespace velm::kernel
