// Timed series captures on the manual timer clock: capture-every events ended by their duration
// or their frame limit, the total time limit, and a stop by hand that cancels every timer.
#include "capture_fixture.h"

#include "capture/capture_lock.h"
#include "capture/capture_timer.h"

#include "velm/win32/thread_pool.h"
#include "velm/win32/unique_handle.h"

namespace velm::viewer::testing {
namespace {

constexpr DWORD kLong = 20000; // a wait that only a fault can exhaust

CaptureDuration seconds(WORD s) {
    return CaptureDuration{WORD(s / 3600), WORD(s / 60 % 60), WORD(s % 60), 0};
}

class TimedCapture : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        velm::win32::use_manual_timer_clock(true);
    }
    void TearDown() override {
        CaptureTest::TearDown();
        EXPECT_TRUE(velm::win32::wait_thread_pool_idle(kLong));
        velm::win32::use_manual_timer_clock(false);
    }
    // A series in capture-every events: every `period` s for `duration` s or `frames` frames.
    CaptureModeOptions& every(WORD period, WORD duration, DWORD frames, WORD total = 0) {
        CaptureModeOptions& options = use(CAPTURE_SERIES, IMAGE_TYPE_RAW, "series");
        options.Event = CAPTURE_EVENT_EVERY;
        options.captEvery = seconds(period);
        options.LimitTime = seconds(duration);
        options.LimitDisk = frames;
        options.TotalLimitTime = seconds(total);
        return options;
    }
    // Moves the clock on; the timers it fires have finished on return.
    void advance(DWORD ms) {
        velm::win32::advance_timer_clock(ms);
        ASSERT_TRUE(velm::win32::wait_thread_pool_idle(kLong));
    }
    // Feeds n frames; how many of them the capture took.
    DWORD take(unsigned n) {
        const DWORD before = captured();
        feed_video(n);
        return captured() - before;
    }
    DWORD captured() {
        CCaptureLock lock(frame().m_mtxCapture.get());
        return frame().m_nCapturedFrames;
    }
    bool capturing() { return panel().IsCapturing(); }

    // After each clock step, of `fed` frames the capture takes `taken`.
    struct Tick {
        DWORD advance_ms;
        unsigned fed;
        DWORD taken;
    };
    void run(std::initializer_list<Tick> ticks) {
        DWORD now = 0;
        for (const Tick& tick : ticks) {
            advance(tick.advance_ms);
            now += tick.advance_ms;
            EXPECT_EQ(take(tick.fed), tick.taken) << "at " << now << " ms";
        }
    }
};

TEST_F(TimedCapture, EventsEndAfterTheirDuration) {
    start_on("1080i50");
    every(10, 2, 0);
    toggle_capture();
    ASSERT_TRUE(capturing());
    run({{0, 2, 2},
         {1999, 2, 2},
         {1, 2, 0},
         {7999, 2, 0},
         {1, 2, 2},
         {1999, 2, 2},
         {1, 2, 0},
         {8000, 2, 2}});
    EXPECT_TRUE(capturing());
}

TEST_F(TimedCapture, EventsEndAfterTheirFrameLimit) {
    start_on("1080i50");
    every(10, 0, 5);
    toggle_capture();
    run({{0, 7, 5}, {5000, 3, 0}, {5000, 7, 5}, {9999, 1, 0}, {1, 3, 3}});
}

// An event's end started by its timer as the capture's own is, held before it does anything
// until released.
struct HeldEnd {
    CMainFrame* frame;
    velm::win32::UniqueHandle started{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    velm::win32::UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    static void Callback(ULONGLONG id, void* data) {
        auto* held = static_cast<HeldEnd*>(data);
        SetEvent(held->started.get());
        WaitForSingleObject(held->release.get(), INFINITE);
        CaptureTimerCallback(id, held->frame);
    }
};

// Events as long as their period: an event's end comes due with the next event, and the pool
// runs both callbacks at once. An end that gets its turn only after the next event began sets
// no end for it, nor takes the new event's end away as its own one-shot timer goes.
TEST_F(TimedCapture, EventsAsLongAsThePeriodStillEnd) {
    start_on("1080i50");
    every(10, 10, 0);
    toggle_capture();
    run({{0, 1, 1}, {9998, 1, 1}});
    HeldEnd held{&frame()};
    ASSERT_TRUE(frame().m_TimerQueue.AddTimer(TIMER_EVENT_END, HeldEnd::Callback, &held, 1, 0));
    velm::win32::advance_timer_clock(1);
    ASSERT_EQ(WaitForSingleObject(held.started.get(), kLong), WAIT_OBJECT_0);
    velm::win32::advance_timer_clock(1); // the next event, while the first one's end waits
    ASSERT_TRUE(pump_until([&] {
        CCaptureLock lock(frame().m_mtxCapture.get());
        return frame().m_nEventFrames == 0;
    }));
    SetEvent(held.release.get());
    ASSERT_TRUE(velm::win32::wait_thread_pool_idle(kLong));
    EXPECT_EQ(take(2), 2u);
    EXPECT_TRUE(frame().m_TimerQueue.HasTimer(TIMER_EVENT_END));
    for (int event = 2; event <= 3; ++event) {
        advance(10000);
        EXPECT_TRUE(frame().m_TimerQueue.HasTimer(TIMER_EVENT_END)) << event;
    }
}

TEST_F(TimedCapture, TotalTimeEndsTheCaptureInTheMiddleOfAnEvent) {
    start_on("1080i50");
    every(50, 20, 0, 60);
    toggle_capture();
    run({{0, 2, 2}, {20000, 2, 0}, {30000, 2, 2}, {9999, 2, 2}});
    advance(1);
    EXPECT_FALSE(capturing());
    ASSERT_TRUE(pump_until([&] { return !frame().m_TimerQueue.HasTimer(TIMER_CAPTURE_EVERY); }));
    EXPECT_EQ(take(2), 0u);
    advance(60000);
    EXPECT_FALSE(capturing());
}

// After a stop by hand, none of the old capture's timers reaches the next capture.
TEST_F(TimedCapture, StopByHandCancelsEveryTimer) {
    start_on("1080i50");
    every(10, 2, 0, 60);
    toggle_capture();
    run({{0, 1, 1}, {1000, 1, 1}});
    toggle_capture();
    ASSERT_FALSE(capturing());
    EXPECT_FALSE(frame().m_TimerQueue.HasTimer(TIMER_TOTAL_LIMIT));
    ASSERT_TRUE(wait_queue_empty());

    CaptureModeOptions& continuous = use(CAPTURE_SERIES, IMAGE_TYPE_RAW, "series");
    continuous.Event = CAPTURE_EVENT_CONTINUOUS;
    continuous.TotalLimitTime = {};
    toggle_capture();
    ASSERT_TRUE(capturing());
    run({{1000, 1, 1}, {8000, 1, 1}, {51000, 1, 1}});
    EXPECT_TRUE(capturing());
}

} // namespace
} // namespace velm::viewer::testing
