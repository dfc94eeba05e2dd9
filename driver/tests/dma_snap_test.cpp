// Snap: whole frames copied into the client's buffer from a running grab, completing with the
// bytes copied; a time-out, a stop or a cancel ends it as a failure with nothing returned.
#include "dma_fixture.h"

namespace velm::driver_test {
namespace {

// Each test begins with channel 0 prepared and four frames registered. None calls start itself;
// frames are completed by the steps that follow the snap request.
class Snap : public DmaTest {
protected:
    // The order is fixed: prepare needs the booted board, and registering buffers is refused until
    // the channel is prepared.
    void SetUp() override {
        DmaTest::SetUp();
        start_machine("board standard=576i50");
        ASSERT_TRUE(prepare(0, 1).ok);
        register_ring(0, 4);
        ASSERT_TRUE(set_snap_timeout(20000).ok); // a loaded host (the default is 500 ms)
    }
    // Takes its size from the prepared frame size, so it must be called after prepare.
    std::unique_ptr<PageMemory> snap_memory(unsigned frames) {
        return std::make_unique<PageMemory>((size_t)frames * frame_size(0));
    }
};

TEST_F(Snap, CopiesWholeFramesAndLeavesGrabbingOn) {
    auto memory = snap_memory(3);
    auto request = snap(*memory);
    step(2);
    EXPECT_TRUE(request->pending());
    step(1);
    ASSERT_EQ(request->status(), STATUS_SUCCESS);
    EXPECT_EQ(request->bytes(), 3u * frame_size(0));
    // Each frame's part of the buffer is checked by itself, so one left uncopied cannot hide
    // behind the others.
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_FALSE(all_bytes(memory->data() + k * frame_size(0), frame_size(0), 0)) << k;
    step(1);
    Reply r = lock(0); // grabbing goes on after the snap
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(locked(r).fnum, 3u);
}

TEST_F(Snap, TimesOutWithoutASignal) {
    // The signal goes only after SetUp has prepared the channel, because a prepare without a
    // signal is refused.
    board()->set_signal(false);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    ASSERT_TRUE(set_snap_timeout(50).ok);
    auto memory = snap_memory(1);
    auto request = snap(*memory);
    EXPECT_EQ(request->status(), STATUS_IO_TIMEOUT);
    EXPECT_EQ(request->bytes(), 0u);
    EXPECT_EQ(request->reply().error, (DWORD)ERROR_SEM_TIMEOUT);
}

TEST_F(Snap, WithoutATimeOutWaitsUntilAStop) {
    ASSERT_TRUE(set_snap_timeout(0).ok);
    Reply timeout = control(h_, VELMCTL_DMA_GET_SNAP_TIMEOUT, Request(0, key_), 8);
    EXPECT_EQ(timeout.word(4), 0u);
    auto memory = snap_memory(3);
    auto request = snap(*memory);
    step(1);
    // One of three frames has arrived, so the request must still be waiting.
    EXPECT_TRUE(request->pending(100));
    ASSERT_TRUE(stop(0).ok);
    EXPECT_EQ(request->status(), STATUS_CANCELLED);
    // A frame was already taken, yet an unfinished snap reports no bytes: there is no partial
    // result.
    EXPECT_EQ(request->bytes(), 0u);
    EXPECT_TRUE(registrations_ended(0, STATUS_SUCCESS));
}

TEST_F(Snap, OneAtATimeAndAtLeastAFrame) {
    auto small = std::make_unique<PageMemory>(frame_size(0) - 4096);
    EXPECT_EQ(snap(*small)->status(), STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_SNAP_BUFFER);
    auto memory = snap_memory(1);
    auto first = snap(*memory);
    auto second_memory = snap_memory(1);
    // The second request has a large enough buffer of its own, so its refusal can only be due to
    // the first one still pending.
    auto second = snap(*second_memory);
    EXPECT_EQ(second->status(), STATUS_INTERNAL_ERROR);
    EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_LOCK_PENDING);
    step(1);
    EXPECT_EQ(first->status(), STATUS_SUCCESS);
    EXPECT_EQ(first->bytes(), frame_size(0));
}

TEST_F(Snap, ACancelStopsTheChannel) {
    auto memory = snap_memory(2);
    auto request = snap(*memory);
    step(1);
    // Cancelling after one of two frames does more than end the request: the registrations end too
    // and the two low control bits go to 0.
    request->cancel();
    EXPECT_EQ(request->status(), STATUS_CANCELLED);
    EXPECT_EQ(request->bytes(), 0u);
    EXPECT_TRUE(registrations_ended(0, STATUS_SUCCESS));
    EXPECT_EQ(board()->read64(0, REG_CONTROL) & 3, 0u);
}

// Derives from DmaTest and not from Snap, whose SetUp would already prepare the channel.
class SnapUnprepared : public DmaTest {};

TEST_F(SnapUnprepared, IsRefused) {
    start_machine("board standard=576i50");
    auto memory = std::make_unique<PageMemory>(4096);
    // A single page is also too small for a 576i50 frame, but the missing preparation is what gets
    // reported.
    EXPECT_EQ(snap(*memory)->status(), STATUS_INVALID_DEVICE_STATE);
    EXPECT_EQ(last_errors(h_).DmaError[0], (ULONG)VELM_DMA_ERROR_NOT_PREPARED);
}

} // namespace
} // namespace velm::driver_test
