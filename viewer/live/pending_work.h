// Counts work items queued and not finished, so that shutdown can wait until none is left
// before it frees what they use.
#pragma once

#include <condition_variable>
#include <mutex>

class CPendingWork {
public:
    void Add() {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void Done() {
        std::lock_guard lock(mutex_);
        if (--count_ == 0)
            idle_.notify_all();
    }
    void WaitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return count_ == 0; });
    }
    int Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int count_ = 0;
};
