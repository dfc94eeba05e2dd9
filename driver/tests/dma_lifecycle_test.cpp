// A grab across the card's life: a power cycle restores what the card lost before capture
// resumes; a client that dies mid-frame, a stuck engine and a surprise removal leave no DMA into
// released memory and no request pending.
#include "dma_fixture.h"

#include <thread>

namespace velm::driver_test {
namespace {

constexpr char kBoard[] = "board standard=576i50";
constexpr UCHAR kRgb = 2;

class Lifecycle : public DmaTest {
protected:
    // Whether every pixel of the locked frame is (blue, green, red).
    bool every_pixel(const Record& d, uint8_t b, uint8_t g, uint8_t r) {
        const uint8_t* p = frame(0, d.buff_index);
        for (size_t i = 0; i < 720u * 576; ++i, p += 3)
            if (p[0] != b || p[1] != g || p[2] != r)
                return false;
        return true;
    }
};

TEST_F(Lifecycle, PowerCycleRestoresTheCardBeforeCaptureResumes) {
    start_machine(kBoard);
    VELM_LUT lut;
    for (ULONG i = 0; i < VELM_LUT_ENTRIES; ++i)
        lut.Entry[i] = i << 24 | 0x112233; // every input to red 0x11, green 0x22, blue 0x33
    ASSERT_TRUE(control(h_, VELMCTL_SET_RGB_LUT, Request(0, key_).add(lut), 4).ok);
    ASSERT_TRUE(control(h_, VELMCTL_SET_ENABLE_LUT, Request(0, key_).add(UCHAR(1)), 4).ok);
    ASSERT_TRUE(prepare(0, kRgb).ok);
    register_ring(0, 4);
    ASSERT_TRUE(start(0).ok);
    step(1);
    Reply before = lock(0);
    ASSERT_TRUE(before.ok);
    EXPECT_TRUE(every_pixel(locked(before), 0x33, 0x22, 0x11));
    ASSERT_TRUE(free_buffer(0, locked(before).buff_index).ok);

    kernel::test::power_down(0);
    kernel::test::power_up(0);
    EXPECT_EQ(board()->read64(0, REG_VIDEO_PARAMS) & 0x27, 0x22u); // RGB, LUT on
    EXPECT_EQ(board()->read64(0, REG_CONTROL) & 3, 1u);
    step(1);
    Reply after = lock(0);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(locked(after).fnum, 1u); // the card counts afresh
    EXPECT_TRUE(every_pixel(locked(after), 0x33, 0x22, 0x11));
}

TEST_F(Lifecycle, AClientThatDiesMidFrameLeavesNothingBehind) {
    grab("board standard=1080i50", 4, kRgb); // large frames: the close lands inside one
    step(1);
    uint64_t first = board()->counters(0).pages_written;
    std::thread card([&] { board()->step(4); });
    ASSERT_TRUE(eventually([&] { return board()->counters(0).pages_written > first + 50; }));
    close(h_); // the registrations are cancelled while the card writes
    h_ = INVALID_HANDLE_VALUE;
    card.join();
    ASSERT_TRUE(kernel::test::wait_idle(0));
    EXPECT_EQ(board()->read64(0, REG_CONTROL) & 3, 0u);
    EXPECT_TRUE(kernel::test::dma_faults().empty());
    EXPECT_TRUE(kernel::test::reports().empty());
}

TEST_F(Lifecycle, AnEngineThatStaysBusyIsPointedAtTheSkipPage) {
    set_parameter(u"LogEnabled", 1);
    set_parameter(u"LogLevel", 0x10000); // warnings
    set_parameter(u"LogOutput", 1);
    grab(std::string(kBoard) + " dma-busy=1000", 4);
    step(1);
    close(h_); // the registrations' cancel stops the engine
    h_ = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(kernel::test::wait_idle(0));
    EXPECT_NE(debugger_output().find("DMA not stopped or card was removed"), std::string::npos);
    // The queues hold the skip page: a frame the engine still takes goes there, not into the
    // released memory (the DMA-fault record stays empty).
    board()->write64(0, REG_CONTROL, 1);
    step(1);
    EXPECT_EQ(board()->counters(0).completed, 2u);
}

TEST_F(Lifecycle, SurpriseRemovalEndsEveryRequest) {
    grab(kBoard, 4);
    step(1);
    EXPECT_TRUE(lock(0).ok);
    auto waiting = lock_async(0);
    EXPECT_TRUE(waiting->pending(10));
    kernel::test::surprise_remove(0);
    EXPECT_EQ(waiting->status(), STATUS_INVALID_DEVICE_STATE);
    EXPECT_TRUE(registrations_ended(0, STATUS_SUCCESS));
}

} // namespace
} // namespace velm::driver_test
