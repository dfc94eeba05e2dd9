// The SDI receiver behind the I2C register, SDI status, statistics, the converter and lookup
// table on the card, and the reaction of a running grab to the input going and coming back.
#include "dma_fixture.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace velm::driver_test {
namespace {

// Sends control requests to the driver of a test board and compares the replies with the registers
// the board itself holds. The helpers pack key_ and a channel into a request; in a reply the
// result word fills the first 4 bytes and the payload follows. start_machine() or grab() must run
// before the helpers, which work on h_. Tests of a running grab take the input away and give it
// back, step the board by frames, and then check the capture bits, the completed count and the
// frame numbers.
class Sdi : public DmaTest {
protected:
    // The 6 reply bytes are the result word and the 16-bit register value, low byte first.
    Reply read_i2c(USHORT address, UCHAR chnl = 0) {
        return control(h_, VELMCTL_READ_I2C, Request(chnl, key_).add(address), 6);
    }
    Reply write_i2c(USHORT address, USHORT value) {
        return control(h_, VELMCTL_WRITE_I2C, Request(0, key_).add(address).add(value), 4);
    }
    VELM_SDI_STATUS sdi_status() {
        Reply r = control(h_, VELMCTL_GET_SDI_STATUS, Request(0, key_), 10);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.bytes, 10u);
        VELM_SDI_STATUS s{};
        std::memcpy(&s, r.out.data() + 4, sizeof(s));
        return s;
    }
    Reply set_converter(const VELM_CSC_BLOCK& block, UCHAR chnl = 0) {
        return control(h_, VELMCTL_COLOR_CONV_SET, Request(chnl, key_).add(block), 4);
    }
    VELM_CSC_BLOCK converter() {
        Reply r = control(h_, VELMCTL_COLOR_CONV_GET, Request(0, key_), 57);
        EXPECT_TRUE(r.ok) << r.error;
        VELM_CSC_BLOCK b{};
        // The block starts behind the result word at byte 4, which is why 57 bytes are asked for.
        std::memcpy(&b, r.out.data() + 4, sizeof(b));
        return b;
    }
    // Loses or regains the input and waits until the driver has reacted.
    void signal(bool present) {
        board()->set_signal(present);
        // Without this wait a register check after signal() would race the driver's reaction. A
        // failed ASSERT leaves just this helper; the calling test runs on.
        ASSERT_TRUE(kernel::test::wait_idle(0));
    }
    // The low two control bits of channel 0: the tests expect 1 while it captures and 0 while it
    // is paused.
    ULONG64 capture() { return board()->read64(0, REG_CONTROL) & 3; }
};

TEST_F(Sdi, ReceiverRegistersThroughI2c) {
    start_machine("board");
    Reply w = write_i2c(0x300, 0x1234);
    EXPECT_TRUE(w.ok);
    // A request can complete and still carry an error in its result word, so both are checked.
    EXPECT_EQ(w.result(), 0u);
    EXPECT_EQ(board()->receiver_register(0x300), 0x1234);
    Reply r = read_i2c(0x300);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, 6u);
    // The shift binds tighter than the OR: 0x34 | 0x12 << 8 gives 0x1234.
    EXPECT_EQ(r.out[4] | r.out[5] << 8, 0x1234);
}

TEST_F(Sdi, AStuckI2cInterfaceGives103) {
    start_machine("board fault=i2c-stuck");
    Reply r = read_i2c(SDI_RX_REG_MODE);
    EXPECT_EQ(r.error, (DWORD)ERROR_INTERNAL_ERROR);
    // The request itself fails with a general error; the precise cause is kept in the error word
    // of the channel, here channel 0.
    EXPECT_EQ(last_errors(h_).MainError[0], (ULONG)VELM_ERROR_I2C_BUSY);
    EXPECT_EQ(write_i2c(0x300, 1).error, (DWORD)ERROR_INTERNAL_ERROR);
    VELM_SDI_STATUS s = sdi_status(); // the other bytes are still reported
    // The mode comes from a receiver register behind I2C, so a stuck interface leaves a marker
    // value in this one byte.
    EXPECT_EQ(s.Mode, (UCHAR)SDI_RX_MODE_UNREADABLE);
    EXPECT_EQ(s.Status, 1);
    EXPECT_EQ(s.Lock, 1);
}

TEST_F(Sdi, StatusFollowsTheInput) {
    start_machine("board standard=720p50");
    VELM_SDI_STATUS s = sdi_status();
    // The mode is a bit field of the receiver register, so the expected value is cut out of the
    // board's own copy rather than written as a number.
    EXPECT_EQ(s.Mode, velm_field_get(board()->receiver_register(SDI_RX_REG_MODE), SDI_RX_MODE_FIRST,
                                     SDI_RX_MODE_LAST));
    EXPECT_EQ(s.Status, 1);
    EXPECT_EQ(s.SMPTE, 1);
    EXPECT_EQ(s.Lock, 1);
    EXPECT_EQ(s.Y1_ANC, 1);
    EXPECT_EQ(s.DE1, 0);
    signal(false);
    s = sdi_status();
    EXPECT_EQ(s.Status, 0);
    EXPECT_EQ(s.Lock, 0);
    EXPECT_EQ(s.Y1_ANC, 0);
}

TEST_F(Sdi, StatisticsSplitTheCountersIntoWords) {
    grab("board standard=576i50", 4);
    step(3);
    Reply r = control(h_, VELMCTL_GET_STATISTICS, Request(0, key_), 80);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, 80u);
    // word() takes a byte offset: the last word of the 80-byte reply is at 76.
    EXPECT_EQ(r.word(20), 720u); // pixels
    EXPECT_EQ(r.word(24), 576u); // lines
    EXPECT_EQ(r.word(28), 0u);   // drops
    EXPECT_EQ(r.word(48), 3u);   // frame count
    // The count is rounded up: 720 x 576 at two bytes a pixel is 829440 bytes, or 202.5 pages of
    // 4096.
    EXPECT_EQ(r.word(44), 203u); // pages of the last frame
    ULONG64 stamps = board()->read64(0, REG_STAT_DMA_TIMESTAMP);
    // The 64-bit register is split with its low half at 72 and its high half at 76.
    EXPECT_EQ(r.word(72), (ULONG)stamps);
    EXPECT_EQ(r.word(76), (ULONG)(stamps >> 32));
}

TEST_F(Sdi, ConverterRoundTripCutsWideValues) {
    start_machine("board");
    VELM_CSC_BLOCK b{};
    // Values wider than their register field lose the upper bits instead of being refused: 0xFFFF
    // comes back as 0x3FF, and 0x1234 in 11 bits as 0x234.
    b.YOff = 0xFFFF; // 10 bits
    b.CrOff = 500;
    b.CbOff = 501;
    b.Y1 = 300;
    b.R1 = 0x1234; // 11 bits
    b.G1 = 200;
    b.G2 = 100;
    b.B1 = 510;
    b.RMin = 1, b.RMax = 250, b.GMin = 2, b.GMax = 251, b.BMin = 3, b.BMax = 252;
    b.RedGain = 256, b.GreenGain = 0x7FF, b.BlueGain = 300; // 10 bits
    b.RedOffset = 0x85, b.GreenOffset = 4, b.BlueOffset = 5;
    Reply r = set_converter(b);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.result(), 0u);
    VELM_CSC_BLOCK expected = b;
    expected.YOff = 0x3FF;
    expected.R1 = 0x234;
    expected.GreenGain = 0x3FF;
    VELM_CSC_BLOCK got = converter();
    // Comparing the whole block, filled with mostly different values, also shows a field that was
    // stored in the place of another.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof(got)), 0);
}

TEST_F(Sdi, ConverterRequestsOnChannel1ChangeNothing) {
    start_machine("board");
    ULONG64 before = board()->read64(0, REG_CSC_OFFSET);
    VELM_CSC_BLOCK b{};
    Reply r = set_converter(b, 1);
    EXPECT_EQ(r.error, (DWORD)ERROR_INTERNAL_ERROR);
    // The refusal is recorded under the channel the request named, not under channel 0 that owns
    // the converter.
    EXPECT_EQ(last_errors(h_).MainError[1], (ULONG)VELM_ERROR_CSC_CHANNEL);
    EXPECT_EQ(board()->read64(0, REG_CSC_OFFSET), before);
    EXPECT_EQ(control(h_, VELMCTL_COLOR_CONV_GET, Request(1, key_), 57).error,
              (DWORD)ERROR_INTERNAL_ERROR);
}

TEST_F(Sdi, LookupTableAndItsSwitch) {
    start_machine("board");
    VELM_LUT lut;
    // The index goes into the top byte and its complement into the other three, so entries differ
    // and a shifted or swapped one shows: entry 1 is 0x01FEFEFE, entry 255 is 0xFF000000.
    for (ULONG i = 0; i < VELM_LUT_ENTRIES; ++i)
        lut.Entry[i] = i << 24 | (255 - i) * 0x010101u;
    ASSERT_TRUE(control(h_, VELMCTL_SET_RGB_LUT, Request(0, key_).add(lut), 4).ok);
    Reply got = control(h_, VELMCTL_GET_RGB_LUT, Request(0, key_), 1028);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(std::memcmp(got.out.data() + 4, &lut, sizeof(lut)), 0);
    // A nonzero switch value counts as on: 7 sets the one enable bit and reads back as 1.
    ASSERT_TRUE(control(h_, VELMCTL_SET_ENABLE_LUT, Request(0, key_).add(UCHAR(7)), 4).ok);
    EXPECT_EQ(board()->read64(0, REG_VIDEO_PARAMS) & velm_bit(VELM_ENABLE_LUT),
              velm_bit(VELM_ENABLE_LUT));
    EXPECT_EQ(control(h_, VELMCTL_GET_ENABLE_LUT, Request(0, key_), 5).out[4], 1);
}

TEST_F(Sdi, LossPausesTheGrabAndReturnResumesIt) {
    grab("board standard=576i50 regset=1", 5);
    step(1);
    signal(false);
    EXPECT_EQ(capture(), 0u);
    step(2);
    // The two steps taken while paused complete nothing, so the count stays at the one frame from
    // before the loss.
    EXPECT_EQ(board()->counters(0).completed, 1u);
    signal(true);
    EXPECT_EQ(capture(), 1u);
    EXPECT_EQ(board()->read64(0, REG_VIDEO_PARAMS) & velm_bit(VELM_VIDEO_FORMAT),
              velm_bit(VELM_VIDEO_FORMAT)); // 576i is interlaced
    EXPECT_EQ(board()->receiver_register(SDI_RX_REG_OUTPUT) & SDI_RX_OUTPUT_BITS,
              SDI_RX_OUTPUT_BITS);
    step(2);
    EXPECT_EQ(board()->counters(0).completed, 3u);
    // Frame numbers run on across the pause without a gap: one frame before it and two after it
    // give 1, 2, 3.
    for (ULONG fnum = 1; fnum <= 3; ++fnum)
        EXPECT_EQ(locked(lock(0)).fnum, fnum);
}

// The input goes and comes back while the DPC is still settling after the previous return, so
// the next DPC pass sees the loss and the return together on a grabbing channel.
TEST_F(Sdi, LossAndReturnInOnePassLeaveCaptureOn) {
    // Held in an optional so that reset() can end the long stalls before the test does.
    std::optional<FullLengthStalls> full; // 100 ms settling: time to change the input twice
    full.emplace();
    start_machine("board standard=576i50");
    ASSERT_TRUE(prepare(0, 1).ok);
    register_ring(0, 5);
    signal(false);
    ASSERT_TRUE(start(0).ok); // paused
    // set_signal() is used directly here, because signal() would wait until the settling is over
    // and the two changes would no longer fall into one pass.
    board()->set_signal(true);
    ASSERT_TRUE(eventually([&] { return capture() == 1; })); // resumed, now settling
    board()->set_signal(false);
    ASSERT_TRUE(eventually([&] { return capture() == 0; })); // switched off at the interrupt
    board()->set_signal(true);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    full.reset();
    // The loss and the return are handled together, and the state of the input at the end has to
    // win.
    EXPECT_EQ(capture(), 1u);
    step(1);
    EXPECT_EQ(locked(lock(0)).fnum, 1u);
}

// Only channel 0 reports lock changes; they stand for the audio channel as well.
TEST_F(Sdi, TheVideoChannelsLockChangePausesAndResumesTheAudioChannel) {
    start_machine("board standard=576i50");
    // Just the audio channel is prepared, so what happens to it below must come from a lock change
    // on a channel that is not grabbing.
    ASSERT_TRUE(prepare(1, 1).ok);
    register_ring(1, 4);
    // A manual-reset event stays set until ResetEvent, so it is cleared after each change to let
    // the next one be seen.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(
        control(h_, VELMCTL_SET_CAMERA_EVENT, Request(1, key_).add((ULONG64)(uintptr_t)event), 4)
            .ok);
    signal(false);
    // A zero wait is enough, since signal() returns after the driver has reacted.
    EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_OBJECT_0);
    ResetEvent(event);
    ASSERT_TRUE(start(1).ok); // paused
    step_audio(1);
    EXPECT_EQ(board()->counters(1).completed, 0u);

    signal(true);
    EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_OBJECT_0);
    ResetEvent(event);
    step_audio(2);
    EXPECT_EQ(board()->counters(1).completed, 2u);
    for (ULONG fnum = 1; fnum <= 2; ++fnum)
        EXPECT_EQ(locked(lock(1)).fnum, fnum);

    signal(false);
    EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(board()->read64(1, REG_CONTROL) & 3, 0u);
    step_audio(1);
    EXPECT_EQ(board()->counters(1).completed, 2u);
    CloseHandle(event);
}

TEST_F(Sdi, AStartWithoutSignalWaitsPausedUnlessTheInputIsIgnored) {
    for (DWORD ignore : {0u, 1u}) {
        SCOPED_TRACE(ignore);
        // Set before the machine starts, so that the driver finds the value when it comes up.
        set_parameter(u"IgnoreSDI_RTS_0", ignore);
        start_machine("board standard=576i50");
        ASSERT_TRUE(prepare(0, 1).ok);
        register_ring(0, 3);
        signal(false);
        ASSERT_TRUE(start(0).ok);
        EXPECT_EQ(capture(), ignore ? 1u : 0u);
        // Each round boots its own machine, so the handle is closed and the kernel shut down
        // before the next value is tried.
        close(h_);
        h_ = INVALID_HANDLE_VALUE;
        kernel::test::shutdown();
    }
}

// Starts racing reloads of the parameters: the override is never seen missing.
TEST_F(Sdi, AReloadKeepsTheIgnoredInputIgnored) {
    set_parameter(u"IgnoreSDI_RTS_0", 1);
    start_machine("board");
    ASSERT_TRUE(prepare(1, 1).ok); // small audio frames
    // With the input gone, a running channel can be explained by the override alone.
    signal(false);
    HANDLE reloader = open_board();
    std::atomic<bool> done{false};
    std::thread reloads([&] {
        while (!done)
            control(reloader, VELMCTL_LOAD_LOG_OPTIONS, nullptr, 0, 0);
    });
    // The loop uses EXPECT and HasFailure() rather than ASSERT: returning early would destroy a
    // joinable thread, which ends the program.
    for (int i = 0; i < 40 && !HasFailure(); ++i) {
        register_ring(1, 3);
        EXPECT_TRUE(start(1).ok);
        // Had a start met the parameter while a reload was replacing it, the channel would be
        // paused and read 0 here.
        EXPECT_EQ(board()->read64(1, REG_CONTROL) & 3, 1u) << "start " << i;
        EXPECT_TRUE(stop(1).ok);
    }
    done = true;
    reloads.join();
}

} // namespace
} // namespace velm::driver_test
