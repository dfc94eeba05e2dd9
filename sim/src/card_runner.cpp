// A free-running card: its own thread plays card time at the standard's real rate divided by
// the time scale, and finishes UART bytes when their time has come.
#include "card.h"

namespace velm::sim {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMaxLag = std::chrono::seconds(1);

} // namespace

void Card::wake_runner() {
    {
        std::lock_guard lock(runner_mutex_);
        runner_wake_ = true;
    }
    runner_cv_.notify_all();
}

void Card::run_free() {
    auto wall_base = Clock::now();
    uint64_t card_base = card_time_ns();
    for (;;) {
        uint64_t next = 0;
        {
            std::lock_guard events(event_mutex_);
            next = timeline_.next().time;
        }
        auto target =
            wall_base + std::chrono::nanoseconds(int64_t(double(next - card_base) / time_scale_));
        std::optional<Clock::time_point> uart_due;
        {
            std::lock_guard lock(mutex_);
            uart_due = uart_done_at_;
        }
        {
            std::unique_lock lock(runner_mutex_);
            runner_cv_.wait_until(lock, uart_due ? std::min(target, *uart_due) : target,
                                  [&] { return runner_stop_ || runner_wake_; });
            if (runner_stop_) {
                return;
            }
            runner_wake_ = false;
        }
        auto now = Clock::now();
        if (uart_due && *uart_due <= now) {
            {
                std::lock_guard lock(mutex_);
                if (uart_done_at_ && *uart_done_at_ <= now) {
                    uart_.finish_transmit();
                    uart_done_at_.reset();
                    update_line(false);
                }
            }
            notify();
        }
        if (now < target) {
            continue;
        }
        std::lock_guard events(event_mutex_);
        process_next_event();
        if (now - target > kMaxLag) {
            // Far behind (a loaded machine): carry on from here instead of catching up.
            wall_base = now;
            card_base = timeline_.now();
        }
    }
}

} // namespace velm::sim
