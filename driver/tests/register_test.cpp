// Raw register requests and the register field writes: offsets, the tester flag, the window of
// each channel, read-modify-write and the REG log lines.
#include "driver_fixture.h"

namespace velm::driver_test {
namespace {

// Booting is left to start(), so a test can first set log parameters or choose the board's
// description.
class Registers : public DriverTest {
protected:
    void start(const std::string& description = "board") {
        boot(description);
        tester_ = client(VELM_ACCESS_TESTER);
    }
    Client tester_{};
};

TEST_F(Registers, OffsetsAreAlignedAndInsideTheWindow) {
    start();
    struct Case {
        ULONG64 offset;
        bool valid;
    };
    // An offset must be a multiple of 8 and below 0x1000, which makes 0xFF8 the last valid one.
    // 0xFFC is aligned to 4 only. The last case is 0xFFFFFFFFFFFFFFF8: it is aligned, and adding 8
    // wraps to 0, so a limit check on the end of the access would let it pass.
    const Case cases[] = {{0x000, true},  {0xFF8, true},  {0x1000, false},   {0xFF9, false},
                          {0xFFC, false}, {0x004, false}, {~0ull - 7, false}};
    for (const auto& c : cases) {
        Reply read = read_register(tester_.handle, tester_.key, c.offset);
        Reply write = write_register(tester_.handle, tester_.key, c.offset, 0);
        EXPECT_EQ(read.ok, c.valid) << std::hex << c.offset;
        EXPECT_EQ(write.ok, c.valid) << std::hex << c.offset;
        if (!c.valid) {
            EXPECT_EQ(read.error, (DWORD)ERROR_INVALID_PARAMETER);
            EXPECT_EQ(write.error, (DWORD)ERROR_INVALID_PARAMETER);
        }
    }
    // The refused offsets must be stopped in the driver; the board counts none of them as a bad
    // access.
    EXPECT_EQ(board()->board_counters().bad_accesses, 0u);
    EXPECT_EQ(last_errors(tester_.handle).MainError[0], 0u);
}

TEST_F(Registers, NeedTheTesterFlag) {
    start();
    Client plain = client(VELM_ACCESS_DMA0);
    ULONG64 before = board()->read64(0, REG_TEST_PATTERN);
    Reply write = write_register(plain.handle, plain.key, REG_TEST_PATTERN, 0x1234);
    EXPECT_EQ(write.error, (DWORD)ERROR_ACCESS_DENIED);
    // Errors are kept per channel: the write went to channel 0 and sets entry 0, while the read
    // below names channel 1 and sets entry 1.
    EXPECT_EQ(last_errors(plain.handle).MainError[0], (ULONG)VELM_ERROR_ACCESS_DENIED);
    Reply read = read_register(plain.handle, plain.key, REG_TEST_PATTERN, 1);
    EXPECT_EQ(read.error, (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(last_errors(plain.handle).MainError[1], (ULONG)VELM_ERROR_ACCESS_DENIED);
    EXPECT_EQ(board()->read64(0, REG_TEST_PATTERN), before);
}

TEST_F(Registers, ChannelOneUsesItsOwnWindowOrWindowZero) {
    struct Case {
        const char* description;
        size_t window;
    };
    // With a single window channel 1 has none of its own, and its accesses land in window 0.
    for (Case c : {Case{"board", 1}, Case{"board windows=1", 0}}) {
        SCOPED_TRACE(c.description);
        start(c.description);
        ASSERT_TRUE(write_register(tester_.handle, tester_.key, REG_TEST_PATTERN, 0xC1, 1).ok);
        EXPECT_EQ(board()->read64(c.window, REG_TEST_PATTERN), 0xC1u);
        Reply r = read_register(tester_.handle, tester_.key, REG_TEST_PATTERN, 1);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.bytes, 12u);
        EXPECT_EQ(r.qword(4), 0xC1u);
        // Only meaningful with two windows: the write to channel 1 must not have reached channel
        // 0's register.
        if (c.window == 1) {
            EXPECT_NE(board()->read64(0, REG_TEST_PATTERN), 0xC1u);
        }
        // Handle and driver must be gone before the next round, which boots a different board.
        close(tester_.handle);
        kernel::test::shutdown();
    }
}

TEST_F(Registers, FieldWriteKeepsTheOtherBitsAndEveryAccessIsLogged) {
    set_parameter(u"LogEnabled", 1);
    set_parameter(u"LogLevel", 0x1000);
    set_parameter(u"LogOutput", 1);
    start();
    // 0x1B has several other bits set and the enable bit, 0x20, clear. A field write that did not
    // read first would lose them.
    ASSERT_TRUE(write_register(tester_.handle, tester_.key, REG_VIDEO_PARAMS, 0x1B).ok);
    clear_debugger_output();
    Reply on =
        control(tester_.handle, VELMCTL_SET_ENABLE_LUT, Request(0, tester_.key).add(UCHAR(7)), 4);
    ASSERT_TRUE(on.ok);
    EXPECT_EQ(board()->read64(0, REG_VIDEO_PARAMS), 0x3Bu);
    std::string text = debugger_output();
    const std::string hex16 = digits('#', 16);
    // The logged read carries the value before the change and the logged write the value after it,
    // which shows both halves of the read-modify-write.
    EXPECT_TRUE(contains_shape(text, "Velm_REG: reg_read64w bar=0x" + hex16 + ", addr=0x" + hex16 +
                                         ", val=0x000000000000001B\r\n"))
        << text;
    EXPECT_TRUE(contains_shape(text, "Velm_REG: reg_write64 addr=" + hex16 +
                                         ", val=0x000000000000003B\r\n"))
        << text;

    Reply get = control(tester_.handle, VELMCTL_GET_ENABLE_LUT, Request(0, tester_.key), 5);
    ASSERT_TRUE(get.ok);
    EXPECT_EQ(get.out[4], 1);
    ASSERT_TRUE(
        control(tester_.handle, VELMCTL_SET_ENABLE_LUT, Request(0, tester_.key).add(UCHAR(0)), 4)
            .ok);
    // Switching off clears 0x20 alone and brings back the starting value.
    EXPECT_EQ(board()->read64(0, REG_VIDEO_PARAMS), 0x1Bu);

    clear_debugger_output();
    ASSERT_TRUE(read_register(tester_.handle, tester_.key, REG_FPGA_REVISION).ok);
    EXPECT_TRUE(contains_shape(debugger_output(), "Velm_REG: reg_read64 bar=0x" + hex16 +
                                                      ", addr=0x" + hex16 +
                                                      ", val=0x1000000000020103\r\n"))
        << debugger_output();
}

TEST_F(Registers, LookupTableCopyIsTheIdentityFromBringUp) {
    start();
    // The reply is the result and 256 words: 4 + 256 * 4 = 1028 bytes.
    Reply r = control(tester_.handle, VELMCTL_GET_RGB_LUT, Request(1, tester_.key), 1028);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, 1028u);
    // Samples six entries, from 0 to 255. Each holds its index in all four bytes: entry 51 is
    // 0x33333333.
    for (ULONG i = 0; i < 256; i += 51)
        EXPECT_EQ(r.word(4 + 4 * i), i * 0x01010101u);
}

} // namespace
} // namespace velm::driver_test
