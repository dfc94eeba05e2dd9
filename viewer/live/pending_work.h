// Counts work items queued and not finished, so that shutdown can wait until none is left
// before it frees what they use.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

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
        std::function<void()> observer;
        {
            std::lock_guard lock(mutex_);
            if (count_ == 0)
                return;
            observer = observer_;
        }
        if (observer)
            observer();
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return count_ == 0; });
    }
    int Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // Runs on the waiting thread whenever WaitIdle is about to wait for work still pending:
    // tests that hold a work item let it go from here.
    void SetWaitObserver(std::function<void()> observer) {
        std::lock_guard lock(mutex_);
        observer_ = std::move(observer);
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int count_ = 0;
    std::function<void()> observer_;
};
