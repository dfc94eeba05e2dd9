// Collects the debugger output of the process, where the SDK's log records go in these tests,
// and waits for texts to appear in it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

class DebugLog {
public:
    DebugLog();
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    size_t count(std::u16string_view needle) const;
    bool contains(std::u16string_view needle) const { return count(needle) > 0; }
    // Waits until the text appeared at least n times in all.
    bool wait_count(std::u16string_view needle, size_t n,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::string text() const;
    void clear();

private:
    size_t count_locked(std::u16string_view needle) const;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::u16string text_;
};
