// Frame numbers of transfers that end close together: each record carries the number the card
// drew into its frame, also when two completions are reported in one interrupt.
#include "dma_fixture.h"

#include "velm/sim/stamp.h"

namespace velm::driver_test {
namespace {

constexpr char kBoard[] = "board standard=576i50";

class FrameNumbers : public DmaTest {
protected:
    std::optional<uint32_t> stamp(ULONG n) const {
        sim::RawLayout layout;
        layout.pixel_format = 1; // the fixture's 8-bit frames
        layout.width = 720;
        layout.height = 576;
        layout.interlaced = true;
        return sim::read_frame_stamp(frame(0, n), frame_size(0), layout);
    }

    // Locks the next frame, checks its number and the number drawn into it, and frees it.
    void expect_next(ULONG fnum) {
        Reply r = lock(0);
        ASSERT_TRUE(r.ok) << r.error;
        Record d = locked(r);
        EXPECT_EQ(d.fnum, fnum);
        EXPECT_EQ(stamp(d.buff_index), fnum);
        EXPECT_TRUE(free_buffer(0, d.buff_index).ok);
    }
};

TEST_F(FrameNumbers, TwoCompletionsOfOneInterruptKeepTheirOwnNumbers) {
    grab(kBoard, 5);
    step(1);
    board()->inject(sim::OneShotFault::paired_completions, 0);
    step(2); // frames 2 and 3 end in one interrupt
    for (ULONG expected = 1; expected <= 3; ++expected)
        expect_next(expected);
}

// The DPC takes both completions at once: a waiting lock gets the older frame first, whichever
// queue it was on.
TEST_F(FrameNumbers, AWaitingLockGetsTheOlderOfTwoFramesEndingTogether) {
    grab(kBoard, 5);
    step(1);
    Reply first = lock(0);
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(free_buffer(0, locked(first).buff_index).ok);
    auto waiting = lock_async(0);
    board()->inject(sim::OneShotFault::paired_completions, 0);
    step(2); // frame 2 on queue 1 and frame 3 on queue 0 end in one interrupt
    ASSERT_EQ(waiting->status(), STATUS_SUCCESS);
    Record older = locked(waiting->reply());
    EXPECT_EQ(older.fnum, 2u);
    EXPECT_EQ(stamp(older.buff_index), 2u);
    Reply newer = lock(0);
    ASSERT_TRUE(newer.ok) << newer.error;
    EXPECT_EQ(locked(newer).fnum, 3u);
}

// The card counts afresh after a power cycle; frames that waited through it still leave first.
TEST_F(FrameNumbers, FramesFromBeforeAPowerCycleLeaveBeforeTheNewOnes) {
    grab(kBoard, 8); // no frame is recorded over
    step(3);
    kernel::test::power_down(0);
    kernel::test::power_up(0);
    step(2);
    for (ULONG fnum : {1, 2, 3, 1, 2})
        expect_next(fnum);
}

} // namespace
} // namespace velm::driver_test
