// Interrupts on a level-triggered line: the ISR runs at device level under the interrupt lock
// while the line is asserted, its DPC under the device lock at DISPATCH_LEVEL, and neither
// overlaps the callbacks it is serialised with.
#include "kernel_fixture.h"

#include "velm/kernel/test_interrupts.h"

#include <future>
#include <thread>

namespace {

using namespace velm::kernel;

class Interrupts : public testkit::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        boot();
        h_ = open();
    }
    void TearDown() override {
        CloseHandle(h_);
        KernelTest::TearDown();
    }
    HANDLE h_ = nullptr;
};

TEST_F(Interrupts, LineStaysAssertedUntilEveryEventIsTaken) {
    card().raise(5); // one rising edge, five events
    ASSERT_TRUE(test::wait_idle(0));
    TEST_STATS s = stats(h_);
    EXPECT_EQ(s.isrs, 5);
    EXPECT_GE(s.dpcs, 1);
    EXPECT_LE(s.dpcs, 5); // a DPC queued while one is pending is not queued again
    EXPECT_GT(s.isr_irql, DISPATCH_LEVEL);
    EXPECT_EQ(s.dpc_irql, DISPATCH_LEVEL);
    EXPECT_EQ(s.io_irql, DISPATCH_LEVEL);
}

TEST_F(Interrupts, IsrAndDpcAreSerialisedWithTheirLocks) {
    constexpr int kEvents = 200;
    std::thread raiser([&] {
        for (int i = 0; i < kEvents; i++)
            card().raise();
    });
    std::thread requester([&] {
        HANDLE other = open();
        for (int i = 0; i < 50; i++) {
            EXPECT_TRUE(control(other, IOCTL_TEST_SYNC));
            ULONG in = (ULONG)i, out[2];
            EXPECT_TRUE(control(other, IOCTL_TEST_ECHO, &in, 4, out, 8));
        }
        CloseHandle(other);
    });
    for (int i = 0; i < 50; i++)
        EXPECT_TRUE(control(h_, IOCTL_TEST_SYNC));
    raiser.join();
    requester.join();
    ASSERT_TRUE(test::wait_idle(0));
    TEST_STATS s = stats(h_);
    EXPECT_EQ(s.isrs, kEvents);
    EXPECT_EQ(s.syncs, 100);
    EXPECT_EQ(s.isr_overlaps, 0) << "ISR and synchronised callbacks overlapped";
    EXPECT_EQ(s.device_overlaps, 0) << "DPC and request callbacks overlapped";
    EXPECT_GT(s.sync_irql, DISPATCH_LEVEL);
}

// The interrupt lock is handed over in turn, as a spin lock is between processors: a
// synchronised callback that waits while the ISR runs on a line that stays asserted gets the
// lock after that ISR pass, before the interrupt thread's next one.
TEST_F(Interrupts, SynchronisedCallbackIsNotStarvedByALineThatStaysAsserted) {
    using namespace std::chrono_literals;
    card().close_gate();
    card().raise(10);
    ASSERT_TRUE(card().reader_at_gate(10s)); // the first ISR pass holds the lock
    auto sync = std::async(std::launch::async, [this] { return control(h_, IOCTL_TEST_SYNC); });
    bool waiting = false;
    for (auto until = std::chrono::steady_clock::now() + 10s;
         !waiting && std::chrono::steady_clock::now() < until; std::this_thread::yield())
        waiting = test::interrupt_lock_waiters(0) == 1;
    ASSERT_TRUE(waiting) << "the request never asked for the interrupt lock";
    card().let_through(1); // the first pass ends; the second stops at the gate
    const bool ran_between_passes = sync.wait_for(10s) == std::future_status::ready;
    card().open_gate();
    EXPECT_TRUE(ran_between_passes) << "the ISR took the lock again before the waiting callback";
    EXPECT_TRUE(sync.get());
    ASSERT_TRUE(test::wait_idle(0));
    TEST_STATS s = stats(h_);
    EXPECT_EQ(s.isrs, 10);
    EXPECT_EQ(s.syncs, 1);
    EXPECT_EQ(s.isr_overlaps, 0);
}

} // namespace
