// The harness's emulated asynchronous grabbing: a thread grabs ahead through the synchronous
// grab into a queue of at most `buffers` grabs, which asynchronous grabs take in order.
#include "host.h"

namespace velm::halconhost {

namespace {
// After a failed grab the thread waits this long before the next one.
constexpr auto kRetryPause = std::chrono::milliseconds(10);
} // namespace

AsyncEmulator::AsyncEmulator(GrabFunction grab, size_t buffers, Host::Clock clock)
    : grab_(std::move(grab)), buffers_(buffers), clock_(std::move(clock)),
      thread_([this] { run(); }) {}

AsyncEmulator::~AsyncEmulator() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void AsyncEmulator::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [&] { return stop_ || queue_.size() < buffers_; });
        if (stop_)
            return;
        guard.unlock();
        Images images;
        const HAcqErr result = grab_(images);
        const auto time = clock_();
        guard.lock();
        last_error_ = result;
        if (result == HACQ_OK) {
            queue_.push_back(Grabbed{std::move(images), time});
            changed_.notify_all();
        } else {
            changed_.notify_all();
            changed_.wait_for(guard, kRetryPause, [&] { return stop_; });
        }
    }
}

HAcqErr AsyncEmulator::pop(Images& images, double max_delay, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::chrono::duration<double, std::milli> oldest(max_delay);
    std::unique_lock guard(lock_);
    for (;;) {
        while (!queue_.empty()) {
            Grabbed grabbed = std::move(queue_.front());
            queue_.pop_front();
            changed_.notify_all();
            if (max_delay >= 0 && clock_() - grabbed.time > oldest) {
                ++dropped_;
                continue;
            }
            images = std::move(grabbed.images);
            return HACQ_OK;
        }
        if (changed_.wait_until(guard, deadline) == std::cv_status::timeout && queue_.empty())
            return last_error_ != HACQ_OK ? last_error_ : HACQ_ERR_TIMEOUT;
    }
}

uint64_t AsyncEmulator::dropped() const {
    std::lock_guard guard(lock_);
    return dropped_;
}

} // namespace velm::halconhost
