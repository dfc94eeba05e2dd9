// Grabbing through the real request path on the stepped card: frames flow into the registered
// ring, completed frames are handed out oldest first, a client that falls behind loses only
// frames it never locked, and the driver's records, not the client's array, steer the DMA.
#include "dma_fixture.h"

#include "dma/dma.h"

#include <algorithm>

namespace velm::driver_test {
namespace {

constexpr char kBoard[] = "board standard=576i50";
constexpr UCHAR k8Bit = 1;

class Grab : public DmaTest {
protected:
    // Locks a frame that must be waiting.
    Record lock_now(UCHAR chnl = 0) {
        Reply r = lock(chnl);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.bytes, 49u);
        return locked(r);
    }
};

TEST_F(Grab, FramesArriveInTheRingWithTheirRecords) {
    grab(kBoard, 5); // two in DMA, three waiting

    step(3);
    for (ULONG expected = 1; expected <= 3; ++expected) {
        Record d = lock_now();
        EXPECT_EQ(d.fnum, expected);
        EXPECT_EQ(d.dma_status, (ULONG)VELM_DMA_STATUS_OK);
        EXPECT_EQ(d.state, (ULONG)DMA_BUFFER_LOCKED);
        EXPECT_EQ(d.count, 720u * 2 * 576);
        EXPECT_EQ(d.field, 0);
        EXPECT_EQ(d.user_addr, (ULONG64)(uintptr_t)frame(0, d.buff_index));
        EXPECT_EQ(record(0, d.buff_index).state, (ULONG)DMA_BUFFER_LOCKED);
        EXPECT_FALSE(all_bytes(frame(0, d.buff_index), frame_size(0), 0)); // the picture
        EXPECT_TRUE(free_buffer(0, d.buff_index).ok);
        EXPECT_EQ(record(0, d.buff_index).state, (ULONG)DMA_BUFFER_FREE);
    }
    EXPECT_EQ(board()->counters(0).completed, 3u);
}

TEST_F(Grab, AClientThatNeverFreesLosesOnlyFramesItDidNotLock) {
    grab(kBoard, 4);
    step(1);
    Record held = lock_now();
    uint8_t* memory = frame(0, held.buff_index);
    std::memset(memory, 0xA5, frame_size(0));
    step(10);
    EXPECT_TRUE(all_bytes(memory, frame_size(0), 0xA5)); // no DMA into a locked frame
    EXPECT_EQ(board()->counters(0).completed, 11u);
    EXPECT_EQ(board()->counters(0).dropped, 0u);
    Record newest = lock_now(); // older frames were recorded over, unseen
    EXPECT_EQ(newest.fnum, 11u);
    EXPECT_NE(newest.buff_index, held.buff_index);
    auto waiting = lock_async(0);
    EXPECT_EQ(lock(0).error, (DWORD)ERROR_INTERNAL_ERROR); // one lock at a time
    EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_LOCK_PENDING);
    step(1);
    EXPECT_EQ(waiting->status(), STATUS_SUCCESS);
    EXPECT_EQ(locked(waiting->reply()).fnum, 12u);
}

TEST_F(Grab, SkipFlagSendsFramesToTheSkipPageOnceNoBufferIsFree) {
    grab(kBoard, 3, k8Bit, 1);
    step(6);
    EXPECT_EQ(board()->counters(0).completed, 6u);
    for (ULONG expected = 1; expected <= 3; ++expected) {
        Record d = lock_now();
        EXPECT_EQ(d.fnum, expected);
        std::memset(frame(0, d.buff_index), 0x5A, frame_size(0));
    }
    auto waiting = lock_async(0);
    step(3);
    EXPECT_TRUE(waiting->pending());
    for (ULONG n = 0; n < 3; ++n) {
        EXPECT_TRUE(all_bytes(frame(0, n), frame_size(0), 0x5A));
        EXPECT_LE(record(0, n).fnum, 3u); // skip-page completions write no record
    }
    ASSERT_TRUE(free_buffer(0, 1).ok);
    step(3);
    ASSERT_EQ(waiting->status(), STATUS_SUCCESS);
    Record d = locked(waiting->reply());
    EXPECT_EQ(d.buff_index, 1u);
    EXPECT_GT(d.fnum, 9u);
}

TEST_F(Grab, AClientHoldingEveryFrameIsToldInsteadOfWaitingForEver) {
    grab(kBoard, 3);
    step(1);
    Record first = lock_now();
    for (ULONG fnum = 2; fnum <= 3; ++fnum) { // a waiting lock takes the frame before reuse
        auto waiting = lock_async(0);
        step(1);
        ASSERT_EQ(waiting->status(), STATUS_SUCCESS);
        EXPECT_EQ(locked(waiting->reply()).fnum, fnum);
    }
    Reply r = lock(0); // both queues idle: no frame can come
    EXPECT_EQ(r.error, (DWORD)ERROR_INTERNAL_ERROR);
    EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_TRANSFER);
    ASSERT_TRUE(free_buffer(0, first.buff_index).ok); // grabbing goes on into the freed frame
    auto waiting = lock_async(0);
    step(1);
    ASSERT_EQ(waiting->status(), STATUS_SUCCESS);
    Record next = locked(waiting->reply());
    EXPECT_EQ(next.buff_index, first.buff_index);
    EXPECT_EQ(next.fnum, 4u);
}

TEST_F(Grab, BothCompletionsOfOneInterruptAreHandedOutOnce) {
    set_parameter(u"LogEnabled", 1);
    set_parameter(u"LogLevel", 0x30000); // warnings and errors
    set_parameter(u"LogOutput", 1);
    grab(kBoard, 5);
    step(1);
    board()->inject(sim::OneShotFault::paired_completions, 0);
    step(2); // frames 2 and 3 end in one interrupt, queue 1 first
    ULONG previous = 0;
    std::vector<ULONG> seen;
    for (int i = 0; i < 3; ++i) {
        Record d = lock_now();
        EXPECT_FALSE(Velm_FrameBefore(d.fnum, previous)) << d.fnum << " after " << previous;
        previous = d.fnum;
        seen.push_back(d.buff_index);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(debugger_output().find("Accident"), std::string::npos);
}

TEST(FrameOrder, ComparesAcrossTheWrap) {
    struct Case {
        ULONG a, b;
        bool before;
    };
    const Case cases[] = {
        {7, 8, true},       {8, 7, false},          {7, 7, false},           {0xFFFF, 0, true},
        {0, 0xFFFF, false}, {0xFFF0, 0x0010, true}, {0x0010, 0xFFF0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Velm_FrameBefore(c.a, c.b), c.before) << c.a << " " << c.b;
}

TEST_F(Grab, AnAbortedTransferIsHandedOutWithItsStatus) {
    grab(kBoard, 4);
    board()->inject(sim::OneShotFault::dma_abort, 0);
    step(2);
    EXPECT_EQ(board()->counters(0).aborted, 1u);
    EXPECT_EQ(lock_now().dma_status, (ULONG)VELM_DMA_STATUS_ABORTED);
    Record next = lock_now();
    EXPECT_EQ(next.dma_status, (ULONG)VELM_DMA_STATUS_OK);
    EXPECT_EQ(next.fnum, 1u); // the aborted transfer counted no frame
}

TEST_F(Grab, FreeTakesBackOnlyALockedFrame) {
    grab(kBoard, 4);
    step(2);
    Record d = lock_now();
    ULONG done = 0;
    while (record(0, done).state != DMA_BUFFER_DMA_DONE)
        ++done;
    ULONG in_dma = 0;
    while (record(0, in_dma).state != DMA_BUFFER_IN_DMA)
        ++in_dma;
    for (ULONG bad : {done, in_dma, 4u, 0xFFFFFFFFu}) {
        Reply r = free_buffer(0, bad);
        EXPECT_EQ(r.error, (DWORD)ERROR_INTERNAL_ERROR) << bad;
        EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_BUFFER_DATA);
    }
    EXPECT_TRUE(free_buffer(0, d.buff_index).ok);
    EXPECT_EQ(free_buffer(0, d.buff_index).error, (DWORD)ERROR_INTERNAL_ERROR); // twice
    step(4);
    EXPECT_EQ(board()->counters(0).completed, 6u);
}

TEST_F(Grab, TheClientArrayIsWrittenButNeverTrusted) {
    grab(kBoard, 4);
    step(1);
    Record first = lock_now();
    for (ULONG n = 0; n < 4; ++n) { // a client scribbling over its array steers nothing
        DMA_BUFFER_DATA junk;
        std::memset(&junk, 0xEE, sizeof(junk));
        junk.user_addr = record(0, n).user_addr;
        write_record(0, n, junk);
    }
    EXPECT_TRUE(free_buffer(0, first.buff_index).ok);
    step(6);
    EXPECT_EQ(board()->counters(0).completed, 7u);
    Record d = lock_now(); // the oldest of the two waiting
    EXPECT_EQ(d.fnum, 6u);
    EXPECT_LT(d.n_mdl, 4u);
    EXPECT_EQ(d.n_mdl_buff, 0u);
    EXPECT_EQ(record(0, d.buff_index).state, (ULONG)DMA_BUFFER_LOCKED);
    EXPECT_EQ(record(0, d.buff_index).n_mdl, d.n_mdl);
}

// The field indicator and frame count a record shows are read when the interrupt is served;
// stepping whole frames cannot hold the card between the two fields, so they are not checked.
TEST_F(Grab, FieldsGoToSeparateBuffers) {
    start_machine(kBoard);
    ASSERT_TRUE(prepare(0, k8Bit, 1).ok);
    EXPECT_EQ(frame_size(0), (720u * 2 * 288 + 4095) / 4096 * 4096);
    register_ring(0, 4);
    ASSERT_TRUE(start(0).ok);
    step(1);
    for (int field = 0; field < 2; ++field)
        EXPECT_EQ(lock_now().count, 720u * 2 * 288);
    EXPECT_EQ(board()->counters(0).completed, 2u);
}

TEST_F(Grab, LockOnAPausedChannelWaitsForTheSignal) {
    grab(kBoard, 4);
    step(1);
    board()->set_signal(false);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    EXPECT_EQ(board()->read64(0, REG_CONTROL) & 3, 0u);
    EXPECT_EQ(lock_now().fnum, 1u); // waiting frames still go out
    auto waiting = lock_async(0);
    step(2);
    EXPECT_TRUE(waiting->pending());
    board()->set_signal(true);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    EXPECT_EQ(board()->read64(0, REG_CONTROL) & 3, 1u);
    step(1);
    EXPECT_EQ(waiting->status(), STATUS_SUCCESS);
    EXPECT_EQ(locked(waiting->reply()).fnum, 2u);
}

TEST_F(Grab, StopEndsALockAndTheRegistrations) {
    grab(kBoard, 3);
    auto waiting = lock_async(0);
    EXPECT_TRUE(waiting->pending(10));
    Reply r = stop(0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(waiting->status(), STATUS_INVALID_DEVICE_STATE);
    EXPECT_TRUE(registrations_ended(0, STATUS_SUCCESS));
    EXPECT_EQ(board()->read64(0, REG_CONTROL) & 3, 0u);
    Reply stopped = lock(0);
    EXPECT_EQ(stopped.error, (DWORD)ERROR_BAD_COMMAND);
    EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_STOPPED);
    step(2);
    EXPECT_EQ(board()->counters(0).completed, 0u);
}

// Another opener, even one holding other flags, may neither take the owner's frames nor give
// them back.
TEST_F(Grab, OnlyTheChannelsOwnerLocksAndFrees) {
    grab(kBoard, 4);
    step(1);
    Client other = client(VELM_ACCESS_TESTER);
    Reply r = control(other.handle, VELMCTL_DMA_LOCK_BUFFER, Request(0, other.key), 49);
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(last_errors(other.handle).MainError[0], (ULONG)VELM_ERROR_ACCESS_DENIED);
    Record d = lock_now();
    EXPECT_EQ(d.fnum, 1u);
    r = control(other.handle, VELMCTL_DMA_FREE_BUFFER, Request(0, other.key).add(d.buff_index), 4);
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(record(0, d.buff_index).state, (ULONG)DMA_BUFFER_LOCKED);
    EXPECT_TRUE(free_buffer(0, d.buff_index).ok);
}

TEST_F(Grab, PreparingTheOtherChannelLeavesAGrabAlone) {
    grab(kBoard, 5);
    step(1);
    ASSERT_TRUE(prepare(1, 1).ok); // its pointer lists are its own
    step(2);
    for (ULONG fnum = 1; fnum <= 3; ++fnum) {
        Record d = lock_now();
        EXPECT_EQ(d.fnum, fnum);
        EXPECT_FALSE(all_bytes(frame(0, d.buff_index), frame_size(0), 0)) << fnum;
    }
}

TEST_F(Grab, BothChannelsGrabAtOnce) {
    start_machine(kBoard);
    ASSERT_TRUE(prepare(0, k8Bit).ok);
    register_ring(0, 4);
    ASSERT_TRUE(prepare(1, 1).ok);
    register_ring(1, 4);
    ASSERT_TRUE(start(0).ok);
    ASSERT_TRUE(start(1).ok);
    step_audio(2); // video frames go on meanwhile
    Record audio = lock_now(1);
    EXPECT_EQ(audio.count, 2000u);
    EXPECT_EQ(audio.fnum, 1u);
    EXPECT_EQ(lock_now(1).fnum, 2u);
    Record video = lock_now(0);
    EXPECT_GE(video.fnum, 1u);
    EXPECT_TRUE(free_buffer(0, video.buff_index).ok);
    EXPECT_TRUE(stop(1).ok);
    EXPECT_TRUE(registrations_ended(1, STATUS_SUCCESS));
    step(1);
    EXPECT_GT(lock_now(0).fnum, video.fnum); // video goes on
}

} // namespace
} // namespace velm::driver_test
