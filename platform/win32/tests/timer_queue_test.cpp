/*
 * Tests timer queues and the thread pool through the Win32 calls a client would use. The fixture
 * switches timers to the manual clock, so due times pass only when a test advances it, and waiting
 * for the pool to go idle then makes the call counts exact. Tests that need a callback caught
 * midway hold it on an event, wait for its `entered` signal, act, and then release it. The last
 * two tests do without the fixture: one follows the real clock on the default queue, the other
 * uses work items alone.
 */
#include <windows.h>
#include "velm/win32/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velm::win32;

namespace {

constexpr DWORD kLong = 20000; // a wait that only a fault can exhaust

// What a callback sees and does: counts its calls, the most that ran at once, and optionally
// holds each call until `release` is set.
struct Probe {
    // Atomic because callbacks of one timer can overlap on several pool threads while the test
    // thread reads the counts.
    std::atomic<int> calls{0};
    std::atomic<int> running{0};
    std::atomic<int> most_running{0};
    std::atomic<int> returned{0};
    // Auto-reset, so each successful wait uses up one signal and a second wait needs a further
    // callback. Signals set before anyone waits merge into one, so they cannot be counted.
    HANDLE entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE release = nullptr; // manual-reset event, or none

    // Callbacks use these handles and the counters, so a test must delete the timer with a wait,
    // or see the pool idle, before its probe goes out of scope. TearDown runs too late for that.
    ~Probe() {
        CloseHandle(entered);
        if (release)
            CloseHandle(release);
    }
    // Call this before creating the timer, since callbacks read `release` without a lock. Being
    // manual-reset, one SetEvent frees every held call and lets later ones straight through.
    void hold() { release = CreateEventW(nullptr, TRUE, FALSE, nullptr); }

    static void CALLBACK callback(PVOID parameter, BOOLEAN fired) {
        auto* probe = static_cast<Probe*>(parameter);
        EXPECT_TRUE(fired);
        probe->calls++;
        int now = ++probe->running;
        int most = probe->most_running;
        // A failed exchange reloads `most`, so the loop ends once this call's count is stored or
        // another thread has stored one at least as high. With one call held, a second has now = 2
        // against most = 1 and stores 2.
        while (now > most && !probe->most_running.compare_exchange_weak(most, now)) {
        }
        // Signalled after the counters change, so a test woken by it already finds this call in
        // `calls` and `most_running`.
        SetEvent(probe->entered);
        if (probe->release)
            WaitForSingleObject(probe->release, kLong);
        --probe->running;
        probe->returned++;
    }
};

// A call that fails with `error` as its last error.
void expect_failure(BOOL result, DWORD error) {
    EXPECT_FALSE(result);
    EXPECT_EQ(GetLastError(), error);
}

class TimerQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_manual_timer_clock(true);
        queue = CreateTimerQueue();
        ASSERT_NE(queue, nullptr);
    }
    void TearDown() override {
        // Null when the test has deleted the queue itself.
        if (queue)
            DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE);
        // The pool must be idle before the clock goes back to real time, so no callback carries
        // over into the next test.
        EXPECT_TRUE(wait_thread_pool_idle(kLong));
        use_manual_timer_clock(false);
    }
    HANDLE add(Probe& probe, DWORD due, DWORD period, ULONG flags = WT_EXECUTEDEFAULT) {
        HANDLE timer = nullptr;
        EXPECT_TRUE(
            CreateTimerQueueTimer(&timer, queue, Probe::callback, &probe, due, period, flags));
        return timer;
    }
    // A timer due in 10 ms whose first callback has started and is held.
    HANDLE start_held(Probe& probe, DWORD period) {
        probe.hold();
        HANDLE timer = add(probe, 10, period);
        // Not advance(): that waits for an idle pool, which the held callback prevents.
        advance_timer_clock(10);
        EXPECT_EQ(WaitForSingleObject(probe.entered, kLong), WAIT_OBJECT_0);
        return timer;
    }
    // Callbacks are handed to the pool before advance_timer_clock returns, so an idle pool means
    // that all those due have finished.
    static void advance(DWORD ms) {
        advance_timer_clock(ms);
        ASSERT_TRUE(wait_thread_pool_idle(kLong));
    }

    HANDLE queue = nullptr;
};

TEST_F(TimerQueueTest, FiresWhenTheClockPassesADueTime) {
    // Steps add up from the timer's creation. In the {10, 10} row with steps 5, 30, 5 the clock
    // reads 5, 35, 40: at 35 the due times 10, 20 and 30 have passed, one callback starts, and the
    // next due time becomes 10 + 20 + 10 = 40, which the last step reaches.
    struct Case {
        DWORD due, period;
        ULONG flags;
        DWORD steps[3];
        int calls_after[3];
    } cases[] = {
        {0, 0, 0, {0, 100, 100}, {1, 1, 1}},  // due at once, one-shot
        {50, 0, 0, {49, 1, 1000}, {0, 1, 1}}, // one-shot
        {50, 20, 0, {49, 1, 20}, {0, 1, 2}},  // period after the due time
        {10, 10, 0, {5, 30, 5}, {0, 1, 2}},   // a jump over three due times fires once
        {10, 10, WT_EXECUTEONLYONCE, {10, 100, 0}, {1, 1, 1}}, // the flag makes it one-shot
    };
    for (const auto& c : cases) {
        Probe probe;
        HANDLE timer = add(probe, c.due, c.period, c.flags);
        ASSERT_TRUE(wait_thread_pool_idle(kLong));
        for (int i = 0; i < 3; ++i) {
            advance(c.steps[i]);
            EXPECT_EQ(probe.calls, c.calls_after[i])
                << "due " << c.due << " period " << c.period << " step " << i;
        }
        EXPECT_TRUE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
    }
}

TEST_F(TimerQueueTest, CallbacksOfOneTimerOverlap) {
    Probe probe;
    HANDLE timer = start_held(probe, 10);
    // Reaches the second due time, 20 ms, while the first callback is still held.
    advance_timer_clock(10);
    ASSERT_EQ(WaitForSingleObject(probe.entered, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(probe.most_running, 2);
    SetEvent(probe.release);
    EXPECT_TRUE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
    EXPECT_EQ(probe.returned, 2);
}

TEST_F(TimerQueueTest, DeletingWithoutWaitReportsTheRunningCallbackAndKeepsItsTimer) {
    Probe probe;
    HANDLE timer = start_held(probe, 10);

    SetLastError(0);
    expect_failure(DeleteTimerQueueTimer(queue, timer, nullptr), ERROR_IO_PENDING);
    advance_timer_clock(100); // a deleted timer starts no callback
    // The handle is gone at once; the running callback still has its timer.
    expect_failure(DeleteTimerQueueTimer(queue, timer, nullptr), ERROR_INVALID_PARAMETER);
    SetEvent(probe.release);
    ASSERT_TRUE(wait_thread_pool_idle(kLong));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.returned, 1);
}

TEST_F(TimerQueueTest, DeletingWithAWaitReturnsAfterTheCallback) {
    Probe probe;
    HANDLE timer = start_held(probe, 0);
    // -1 stands for a delete that has not returned yet.
    std::atomic<int> returned_before_delete_did{-1};
    std::thread deleter([&] {
        EXPECT_TRUE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
        returned_before_delete_did = probe.returned.load();
    });
    // The release may come before or after the deleter enters its call; in either order the delete
    // may return only once the callback has, so the expected 1 holds both ways.
    SetEvent(probe.release);
    deleter.join();
    EXPECT_EQ(returned_before_delete_did, 1);
}

TEST_F(TimerQueueTest, CompletionEventIsSetWhenTheCallbackReturns) {
    Probe probe;
    HANDLE timer = start_held(probe, 0);
    // Manual-reset, so it stays set after a wait and needs the ResetEvent below before its second
    // use.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    expect_failure(DeleteTimerQueueTimer(queue, timer, done), ERROR_IO_PENDING);
    EXPECT_EQ(WaitForSingleObject(done, 0), DWORD(WAIT_TIMEOUT));
    SetEvent(probe.release);
    EXPECT_EQ(WaitForSingleObject(done, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(probe.returned, 1);

    // With no callback running the event is set before the call returns.
    Probe idle;
    ResetEvent(done);
    // The clock is not advanced past this timer's 10 ms, so no callback of it can be running.
    EXPECT_TRUE(DeleteTimerQueueTimer(queue, add(idle, 10, 0), done));
    EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_OBJECT_0);
    CloseHandle(done);
}

// A one-shot callback deletes its own timer without waiting, as a timer record that removes
// itself does; with a wait it would wait for itself.
struct SelfDeleting {
    // Must stay the first member: the tests fill it in with SelfDeleting{queue}.
    HANDLE queue = nullptr;
    HANDLE timer = nullptr;
    // Set by the test, unlike Probe's event: with a due time of 0 the callback can start before
    // the create call has stored `timer`.
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The results start as the opposite of what the test expects, so a callback that never ran
    // fails it.
    BOOL deleted = TRUE;
    DWORD error = 0;
    BOOL waited = FALSE;
    ~SelfDeleting() { CloseHandle(entered); }
    static void CALLBACK callback(PVOID parameter, BOOLEAN) {
        auto* self = static_cast<SelfDeleting*>(parameter);
        WaitForSingleObject(self->entered, kLong); // the creator has stored the handle
        self->deleted = DeleteTimerQueueTimer(self->queue, self->timer, nullptr);
        // The last error belongs to the thread, so it has to be read here on the pool thread.
        self->error = GetLastError();
    }
    static void CALLBACK waiting_callback(PVOID parameter, BOOLEAN) {
        auto* self = static_cast<SelfDeleting*>(parameter);
        WaitForSingleObject(self->entered, kLong);
        // The wait leaves out a callback on the calling thread: one is running and that one is its
        // own, so it returns at once.
        self->waited = DeleteTimerQueueTimer(self->queue, self->timer, INVALID_HANDLE_VALUE);
    }
};

TEST_F(TimerQueueTest, ACallbackDeletesItsOwnTimer) {
    SelfDeleting self{queue};
    ASSERT_TRUE(CreateTimerQueueTimer(&self.timer, queue, SelfDeleting::callback, &self, 0, 0, 0));
    SetEvent(self.entered);
    ASSERT_TRUE(wait_thread_pool_idle(kLong));
    EXPECT_FALSE(self.deleted);
    EXPECT_EQ(self.error, DWORD(ERROR_IO_PENDING));

    SelfDeleting waiter{queue};
    ASSERT_TRUE(CreateTimerQueueTimer(&waiter.timer, queue, SelfDeleting::waiting_callback, &waiter,
                                      0, 0, 0));
    SetEvent(waiter.entered);
    ASSERT_TRUE(wait_thread_pool_idle(kLong));
    EXPECT_TRUE(waiter.waited);
}

TEST_F(TimerQueueTest, DeletingTheQueueDeletesItsTimersAndStaleHandlesFail) {
    Probe running, pending;
    add(pending, 20, 0);
    // This moves the clock to 10 only, so `pending`, due at 20, has not started when the queue is
    // deleted.
    HANDLE timer = start_held(running, 0);

    expect_failure(DeleteTimerQueueEx(queue, nullptr), ERROR_IO_PENDING);
    HANDLE stale = queue;
    queue = nullptr;
    // Passes the due time `pending` had, to show that deleting the queue cancelled it.
    advance_timer_clock(100);

    HANDLE again = nullptr;
    expect_failure(CreateTimerQueueTimer(&again, stale, Probe::callback, &pending, 0, 0, 0),
                   ERROR_INVALID_HANDLE);
    expect_failure(DeleteTimerQueueEx(stale, nullptr), ERROR_INVALID_HANDLE);
    expect_failure(DeleteTimerQueueTimer(stale, timer, nullptr), ERROR_INVALID_HANDLE);
    expect_failure(CreateTimerQueueTimer(nullptr, nullptr, Probe::callback, &pending, 0, 0, 0),
                   ERROR_INVALID_PARAMETER);
    SetEvent(running.release);
    ASSERT_TRUE(wait_thread_pool_idle(kLong));
    EXPECT_EQ(running.calls, 1);
    EXPECT_EQ(pending.calls, 0);
}

TEST(TimerQueueRealClock, TimersOfTheDefaultQueueFollowRealTime) {
    Probe once, periodic;
    HANDLE a = nullptr, b = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&a, nullptr, Probe::callback, &once, 5, 0, 0));
    ASSERT_TRUE(CreateTimerQueueTimer(&b, nullptr, Probe::callback, &periodic, 1, 5, 0));
    EXPECT_EQ(WaitForSingleObject(once.entered, kLong), WAIT_OBJECT_0);
    // Loops on the count because signals can merge: three waits would not mean exactly three
    // calls.
    while (periodic.calls < 3)
        ASSERT_EQ(WaitForSingleObject(periodic.entered, kLong), WAIT_OBJECT_0);
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, a, INVALID_HANDLE_VALUE));
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, b, INVALID_HANDLE_VALUE));
    EXPECT_TRUE(wait_thread_pool_idle(kLong));
    EXPECT_EQ(once.calls, 1);
}

// Long work items each get a thread: all of them run at the same time.
TEST(ThreadPool, LongWorkItemsRunSideBySide) {
    constexpr int kItems = 12;
    struct Gate {
        std::atomic<int> arrived{0};
        HANDLE all_in = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<int> passed{0};
    } gate;
    auto item = [](PVOID parameter) -> DWORD {
        auto* g = static_cast<Gate*>(parameter);
        // Each increment yields a different number, so exactly one item sees 12 and opens the
        // gate. With fewer than 12 threads at once, the waiting items would time out and `passed`
        // would fall short.
        if (++g->arrived == kItems)
            SetEvent(g->all_in);
        if (WaitForSingleObject(g->all_in, kLong) == WAIT_OBJECT_0)
            g->passed++;
        return 0;
    };
    for (int i = 0; i < kItems; ++i)
        ASSERT_TRUE(QueueUserWorkItem(item, &gate, WT_EXECUTELONGFUNCTION));
    ASSERT_TRUE(wait_thread_pool_idle(kLong));
    EXPECT_EQ(gate.passed, kItems);
    CloseHandle(gate.all_in);
    expect_failure(QueueUserWorkItem(nullptr, nullptr, 0), ERROR_INVALID_PARAMETER);
}

} // namespace
