/*
 * Runs a card that produces frames on its own and checks that a separate thread can service it
 * through registers and the interrupt line. The line callback passes each level to the worker
 * through a flag and a condition variable. The worker reads the finished buffers, reloads their
 * queues and appends the frame stamps, which the test thread waits for. One mutex guards the flags
 * and the stamp list. The service is built before capture starts and destroyed before the card,
 * since it holds a reference to it.
 */
#include "card_fixture.h"
#include "velm/sim/stamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace velm::sim;
using velm::sim::test::Buffer;
using velm::sim::test::CardFixture;

namespace {

// Services the card's interrupt on its own thread as the driver does: read the status,
// acknowledge, reload the completed queue, end the pass.
class Service {
public:
    Service(CardFixture& card, size_t frame_bytes) : card_(card), bytes_(frame_bytes) {
        for (unsigned q = 0; q < 2; ++q) {
            buffers_[q] = card.allocate_bytes(bytes_);
            card.program_queue(0, q, buffers_[q]);
        }
        card.board->set_interrupt_callback([this](bool up) {
            std::lock_guard lock(mutex_);
            line_ = up;
            cv_.notify_all();
        });
        // Started last, because the worker uses buffers_ without the mutex.
        thread_ = std::thread([this] { run(); });
    }
    ~Service() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
        // The callback captures this, so it is removed before the mutex and condition variable it
        // uses are destroyed.
        card_.board->set_interrupt_callback(nullptr);
    }

    // Waits until count frames were serviced; their stamps in order.
    std::vector<uint32_t> wait_for(size_t count) {
        std::unique_lock lock(mutex_);
        // The wait's result is dropped: after 60 seconds the caller gets whatever has arrived and
        // must check the size itself.
        cv_.wait_for(lock, std::chrono::seconds(60), [&] { return stamps_.size() >= count; });
        return stamps_;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            // line_ is a level, so if it is still up after a pass the worker starts another one
            // without waiting for a new edge.
            cv_.wait(lock, [&] { return stop_ || line_; });
            if (stop_) {
                break;
            }
            // The pass must run unlocked: ending it can drop the line, and the line callback takes
            // this same mutex.
            lock.unlock();
            service_pass();
            lock.lock();
        }
    }

    void service_pass() {
        uint64_t status = card_.status(0) & card_.read(0, REG_IRQ_MASK);
        std::vector<uint32_t> stamps;
        for (unsigned q = 0; q < 2; ++q) {
            if (status & velm_bit(VELM_IRQ_DMA1_DONE + q)) {
                RawLayout layout{1, 720, 576, true, 0};
                // An unreadable stamp becomes 0, which fails the rising check once another stamp
                // has come before it.
                stamps.push_back(read_frame_stamp(buffers_[q].host, bytes_, layout).value_or(0));
                // The stamp is read first, since reloading hands the buffer back to the card.
                card_.program_queue(0, q, buffers_[q]);
            }
        }
        // Both queues may have completed since the last pass, in either order.
        std::sort(stamps.begin(), stamps.end());
        // Acknowledged before the end of service, which would otherwise find these bits still
        // pending and keep the line up.
        card_.write(0, REG_IRQ_STATUS, status);
        card_.write(0, REG_IRQ_STATUS, velm_bit(VELM_IRQ_END_OF_SERVICE));
        std::lock_guard lock(mutex_);
        stamps_.insert(stamps_.end(), stamps.begin(), stamps.end());
        cv_.notify_all();
    }

    CardFixture& card_;
    size_t bytes_;
    Buffer buffers_[2];
    std::mutex mutex_;
    std::condition_variable cv_;
    bool line_ = false;
    bool stop_ = false;
    std::vector<uint32_t> stamps_;
    std::thread thread_;
};

TEST(FreeRunning, FramesArriveInOrderWithoutSteppingWhileAThreadServicesThem) {
    auto card = std::make_unique<CardFixture>("standard=576i50");
    card->video_format(1);
    card->write(0, REG_IRQ_MASK, VELM_IRQ_ENABLE_CHANNEL0);
    {
        Service service(*card, 1440 * 576);
        card->capture(0, true);
        auto stamps = service.wait_for(6);
        ASSERT_GE(stamps.size(), 6u);
        for (size_t i = 1; i < stamps.size(); ++i) {
            EXPECT_GT(stamps[i], stamps[i - 1]);
        }
        EXPECT_FALSE(card->board->step(1)); // free-running boards are not stepped
        card->capture(0, false);
    }
    EXPECT_TRUE(card->port.faults().empty());
    card.reset(); // the card's thread ends with the machine
}

} // namespace
