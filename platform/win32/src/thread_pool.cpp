// Pool threads wait for items; one idle for a while ends. The pool is never destroyed, so
// threads still running at process exit find it intact.
#include "thread_pool.h"

#include "handleapi.h"
#include "threadpoollegacyapiset.h"

#include "velm/win32/thread_pool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace velm::win32::pool {
namespace {

constexpr auto kIdleThreadLifetime = std::chrono::seconds(30);
constexpr size_t kMaxThreads = 512; // beyond it items wait for a thread to become free

class ThreadPool {
public:
    bool submit(std::function<void()> item) {
        std::unique_lock lock(lock_);
        items_.push_back(std::move(item));
        // Threads still starting take the first items as idle ones do.
        if (idle_threads_ + starting_threads_ >= items_.size() || threads_ >= kMaxThreads) {
            work_cv_.notify_one();
            return true;
        }
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error&) {
            items_.pop_back();
            return false;
        }
        ++threads_;
        ++starting_threads_;
        return true;
    }

    bool wait_idle(std::chrono::milliseconds timeout) {
        std::unique_lock lock(lock_);
        return idle_cv_.wait_for(lock, timeout, [&] { return items_.empty() && busy_ == 0; });
    }

private:
    void run() {
        std::unique_lock lock(lock_);
        --starting_threads_;
        for (;;) {
            ++idle_threads_;
            bool has_item =
                work_cv_.wait_for(lock, kIdleThreadLifetime, [&] { return !items_.empty(); });
            --idle_threads_;
            if (!has_item)
                break;
            auto item = std::move(items_.front());
            items_.pop_front();
            ++busy_;
            lock.unlock();
            item();
            item = nullptr; // its captures go before the pool can count as idle
            lock.lock();
            if (--busy_ == 0 && items_.empty())
                idle_cv_.notify_all();
        }
        --threads_;
    }

    std::mutex lock_;
    std::condition_variable work_cv_;
    std::condition_variable idle_cv_;
    std::deque<std::function<void()>> items_;
    size_t idle_threads_ = 0;
    size_t starting_threads_ = 0;
    size_t busy_ = 0;
    size_t threads_ = 0;
};

ThreadPool& the_pool() {
    static auto* pool = new ThreadPool;
    return *pool;
}

} // namespace

bool submit(std::function<void()> item) {
    return the_pool().submit(std::move(item));
}

} // namespace velm::win32::pool

namespace velm::win32 {

bool wait_thread_pool_idle(DWORD timeout_ms) {
    return pool::the_pool().wait_idle(std::chrono::milliseconds(timeout_ms));
}

} // namespace velm::win32

using namespace velm::win32;

BOOL WINAPI QueueUserWorkItem(LPTHREAD_START_ROUTINE Function, PVOID Context, ULONG) {
    if (!Function) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!pool::submit([Function, Context] { Function(Context); })) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}
