// CTimerQueue on the manual timer clock: one timer per id, one-shots that remove themselves
// without taking a replacement along, removal and clearing that never wait for a running
// callback, and destruction that does.
#include "capture/timer_queue.h"

#include "velm/win32/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace velm::win32;

namespace {

constexpr DWORD kLong = 20000; // a wait that only a fault can exhaust

// A callback target: counts its calls and runs an optional action inside the callback.
struct Probe {
    std::atomic<int> calls{0};
    std::atomic<bool> returned{false};
    std::function<void()> action;
    HANDLE entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE release = nullptr; // set by hold(): each call waits for it

    ~Probe() {
        CloseHandle(entered);
        if (release)
            CloseHandle(release);
    }
    void hold() { release = CreateEventW(nullptr, TRUE, FALSE, nullptr); }

    static void callback(ULONGLONG, void* data) {
        auto* probe = static_cast<Probe*>(data);
        probe->calls++;
        if (probe->action)
            probe->action();
        SetEvent(probe->entered);
        if (probe->release)
            WaitForSingleObject(probe->release, kLong);
        probe->returned = true;
    }
};

class CaptureTimerQueue : public ::testing::Test {
protected:
    void SetUp() override { use_manual_timer_clock(true); }
    void TearDown() override {
        queue.reset();
        EXPECT_TRUE(wait_thread_pool_idle(kLong));
        use_manual_timer_clock(false);
    }
    // Moves the clock on and waits until every callback it started has finished.
    void advance(DWORD ms) {
        advance_timer_clock(ms);
        ASSERT_TRUE(wait_thread_pool_idle(kLong));
    }
    BOOL add(ULONGLONG id, Probe& probe, DWORD due, DWORD period) {
        return queue->AddTimer(id, Probe::callback, &probe, due, period);
    }

    std::unique_ptr<CTimerQueue> queue = std::make_unique<CTimerQueue>();
};

TEST_F(CaptureTimerQueue, OneShotFiresOncePeriodicKeepsFiringAndAnIdHoldsOneTimer) {
    Probe once, periodic, replaced, replacement;
    ASSERT_TRUE(add(1, once, 10, 0));
    ASSERT_TRUE(add(3, periodic, 10, 10));
    ASSERT_TRUE(add(2, replaced, 10, 0));
    ASSERT_TRUE(add(2, replacement, 20, 0));
    for (int i = 0; i < 4; ++i)
        advance(10);
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(periodic.calls, 4);
    EXPECT_EQ(replaced.calls, 0);
    EXPECT_EQ(replacement.calls, 1);
}

// A capture-every tick sets the event end while an event end is finishing: the new one stays.
TEST_F(CaptureTimerQueue, OneShotRemovingItselfKeepsTheReplacementItsCallbackAdded) {
    Probe first, replacement;
    first.action = [&] { add(2, replacement, 10, 0); };
    ASSERT_TRUE(add(2, first, 10, 0));
    advance(10);
    ASSERT_EQ(first.calls, 1);
    advance(10);
    EXPECT_EQ(replacement.calls, 1);
}

TEST_F(CaptureTimerQueue, RemovedAndClearedTimersNeverFireAndTheQueueTakesNewOnes) {
    Probe removed, kept, cleared, later;
    ASSERT_TRUE(add(3, removed, 10, 10));
    ASSERT_TRUE(add(1, kept, 20, 0));
    queue->RemoveTimer(3);
    queue->RemoveTimer(7); // unknown: nothing happens
    advance(30);
    EXPECT_EQ(removed.calls, 0);
    EXPECT_EQ(kept.calls, 1);

    ASSERT_TRUE(add(1, cleared, 10, 0));
    ASSERT_TRUE(add(3, cleared, 10, 10));
    queue->RemoveAll();
    advance(30);
    EXPECT_EQ(cleared.calls, 0);
    ASSERT_TRUE(add(1, later, 10, 0));
    advance(10);
    EXPECT_EQ(later.calls, 1);
}

TEST_F(CaptureTimerQueue, ClosedQueueRefusesTimers) {
    Probe probe;
    queue->Close();
    EXPECT_FALSE(add(1, probe, 10, 0));
    queue->RemoveTimer(1);
    queue->RemoveAll();
    advance(10);
    EXPECT_EQ(probe.calls, 0);
}

// Removal and clearing return while the callback runs; its record outlives them, since the
// callback's end still reads it (the sanitizers see a freed one).
TEST_F(CaptureTimerQueue, RemovalDuringACallbackDoesNotWaitAndKeepsItsRecord) {
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared" : "removed");
        Probe running, after;
        running.hold();
        ASSERT_TRUE(add(2, running, 10, 0));
        advance_timer_clock(10);
        ASSERT_EQ(WaitForSingleObject(running.entered, kLong), WAIT_OBJECT_0);
        if (clear)
            queue->RemoveAll();
        else
            queue->RemoveTimer(2);
        ASSERT_TRUE(add(2, after, 10, 0)); // the lock is free while the callback runs
        SetEvent(running.release);
        ASSERT_TRUE(wait_thread_pool_idle(kLong));
        advance(10);
        EXPECT_EQ(after.calls, 1);
        EXPECT_EQ(running.calls, 1);
    }
}

// The destructor waits for the running callback without holding the lock the callback's end
// needs.
TEST_F(CaptureTimerQueue, DestructionWaitsForARunningCallback) {
    Probe running;
    running.hold();
    ASSERT_TRUE(add(2, running, 10, 0));
    advance_timer_clock(10);
    ASSERT_EQ(WaitForSingleObject(running.entered, kLong), WAIT_OBJECT_0);
    std::atomic<bool> returned_first{false};
    std::thread destroyer([&] {
        queue.reset();
        returned_first = running.returned.load();
    });
    SetEvent(running.release);
    destroyer.join();
    EXPECT_TRUE(returned_first);
}

} // namespace
