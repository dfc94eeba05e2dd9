// Device add and hardware bring-up across boards: windows, device ids, names, interfaces, a
// board that leaves and returns, power cycles and the driver-wide kernel log.
#include "driver_fixture.h"

namespace velm::driver_test {
namespace {

class BringUp : public DriverTest {
protected:
    // Call this before booting, so that the driver starts with these values and its bring-up lines
    // reach debugger_output().
    void log_to_debugger(DWORD level = 0x20001) {
        set_parameter(u"LogEnabled", 1);
        set_parameter(u"LogLevel", level);
        set_parameter(u"LogOutput", 1);
    }
    // Narrows each UTF-16 unit to a char, which suits the ASCII names compared here. A path
    // shorter than n is returned whole.
    static std::string tail(const std::u16string& path, size_t n) {
        std::u16string t = path.substr(path.size() - std::min(n, path.size()));
        return std::string(t.begin(), t.end());
    }
};

struct Board {
    const char* description;
    bool started;
    ULONG64 mask0, mask1; // interrupt enables written to the card's register windows
    ULONG64 caps;
    // Substrings that must, or must not, appear in the debugger output of this board's boot.
    std::vector<const char*> logged, not_logged;
};

TEST_F(BringUp, WindowsDeviceIdsAndResources) {
    // An unusable range does not stop the card: with bars=8192,4096 the first range is rejected,
    // window 0 keeps a mask of 0, and window 1 gets the 0x3E3E that window 0 has elsewhere. Only a
    // card with no range at all fails to start. A failed pattern test still leaves the device
    // started with its interrupts enabled.
    const Board boards[] = {
        {"board", true, 0x3E3E, 0x3E3C, VELM_CAPS_UART, {"Velm_INF: RS232/485 supported"}, {}},
        {"board windows=1 device=0x0002",
         true,
         0x1E3E,
         0,
         0,
         {"Velm_INF: RS232/485 not supported"},
         {}},
        {"board device=0x0042", true, 0x1E3E, 0x1E3C, 0, {"VEN=1f0a, DEV=0042"}, {"RS232/485"}},
        {"board bars=8192,4096",
         true,
         0,
         0x3E3E,
         VELM_CAPS_UART,
         {"Incorrect memory range length: 0x00002000"},
         {}},
        {"board windows=3",
         true,
         0x3E3E,
         0x3E3C,
         VELM_CAPS_UART,
         {"Incorrect number of memory range, curr_BAR=2"},
         {}},
        {"board windows=0", false, 0, 0, 0, {"Memory ranges were not allocated"}, {}},
        {"board fault=pattern-mismatch",
         true,
         0x3E3E,
         0x3E3C,
         VELM_CAPS_UART,
         {"ExpressCard interface test failed: pattern!=val, chnl=0", "Card_Init failed"},
         {"FPGA_Revision"}},
    };
    log_to_debugger();
    for (const auto& b : boards) {
        SCOPED_TRACE(b.description);
        // Emptied for each board, otherwise lines of the previous boot would satisfy or break the
        // text checks.
        clear_debugger_output();
        EXPECT_EQ(boot_status(b.description), b.started ? STATUS_SUCCESS : STATUS_NO_SUCH_DEVICE);
        EXPECT_EQ(kernel::test::device_started(0), b.started);
        std::string text = debugger_output();
        for (const char* line : b.logged)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        for (const char* line : b.not_logged)
            EXPECT_EQ(text.find(line), std::string::npos) << line;
        if (!b.started)
            continue;
        auto windows = board()->windows();
        EXPECT_EQ(board()->read64(0, REG_IRQ_MASK), b.mask0);
        // With a single window there is no second mask to read, and the table's 0 for mask1 goes
        // unused.
        if (windows.size() > 1) {
            EXPECT_EQ(board()->read64(1, REG_IRQ_MASK), b.mask1);
        }
        HANDLE h = open_board();
        Reply caps = control(h, VELMCTL_GET_CAPS, Request(0, new_key(h)), 12);
        // The answer is 12 bytes: a 4-byte result, then the 64-bit capabilities at offset 4.
        EXPECT_EQ(caps.qword(4), b.caps);
        close(h);
        kernel::test::shutdown();
    }
}

TEST_F(BringUp, OneWindowCardHasOneChannel) {
    boot("board windows=1");
    Client c = client(VELM_ACCESS_TESTER);
    // DMA1 has no channel behind it on this card, although requests that name channel 1 may still
    // be answered, as the frame size below shows.
    EXPECT_EQ(set_mask(c.handle, c.key, VELM_ACCESS_TESTER | VELM_ACCESS_DMA1).error,
              (DWORD)ERROR_NOT_SUPPORTED);
    EXPECT_EQ(board()->read64(0, REG_SDI_DISCRETES) & velm_bit(VELM_SDI_IOPROC_EN),
              velm_bit(VELM_SDI_IOPROC_EN));
    Reply size = control(c.handle, VELMCTL_LEARN_FRAME_SIZE, Request(1, c.key), 12);
    EXPECT_EQ(size.word(4), 1920u); // channel 1 reads window 0
}

TEST_F(BringUp, TwoCardsAreNamed00And01) {
    boot("board; board");
    auto main = interface_paths(GUID_DEVINTERFACE_VELM);
    auto uart = interface_paths(GUID_DEVINTERFACE_VELM_UART);
    ASSERT_EQ(main.size(), 2u);
    ASSERT_EQ(uart.size(), 2u);
    // Thirteen characters cover the backslash and the name with its two-digit number. Both
    // interfaces of a card carry the same number.
    EXPECT_EQ(tail(main[0], 13), "\\velm_main_00");
    EXPECT_EQ(tail(main[1], 13), "\\velm_main_01");
    EXPECT_EQ(tail(uart[0], 13), "\\velm_uart_00");
    EXPECT_EQ(tail(uart[1], 13), "\\velm_uart_01");
    for (const char16_t* name : {u"\\\\.\\VELM_00", u"\\\\.\\VELM_01"}) {
        HANDLE h = open_path(name);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(control(h, VELMCTL_GET_CAPS, Request(0, new_key(h)), 12).ok);
    }
}

TEST_F(BringUp, ReturningBoardGetsItsPathBackOnceItsOldDeviceIsGone) {
    boot("board");
    std::u16string path = interface_paths(GUID_DEVINTERFACE_VELM).at(0);
    // The open handle keeps the removed device object alive, and with it number 00.
    HANDLE held = open_board();
    kernel::test::surprise_remove(0);
    EXPECT_TRUE(interface_paths(GUID_DEVINTERFACE_VELM).empty());
    kernel::test::arrive(0);
    // The removed device still exists behind the open handle and keeps its number.
    auto paths = interface_paths(GUID_DEVINTERFACE_VELM);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(tail(paths[0], 2), "01");
    close(held);
    // The old device must be gone before the board arrives again, or 00 would still be taken.
    kernel::test::wait_pnp_idle();
    // With no handle open, this removal frees 01 as well, and the board returns under 00, the path
    // it had at first.
    kernel::test::surprise_remove(0);
    kernel::test::arrive(0);
    paths = interface_paths(GUID_DEVINTERFACE_VELM);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], path);
    HANDLE h = open_path(path);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(control(h, VELMCTL_GET_CAPS, Request(0, new_key(h)), 12).ok);
}

TEST_F(BringUp, PowerUpRestoresWhatTheCardLost) {
    boot("board");
    Client c = client(VELM_ACCESS_TESTER);
    // The client opened before the power cycle is used again after it, so its handle and key have
    // to survive along with the card's settings.
    kernel::test::power_down(0);
    kernel::test::power_up(0);
    EXPECT_EQ(board()->read64(0, REG_SDI_DISCRETES) & velm_bit(VELM_SDI_IOPROC_EN),
              velm_bit(VELM_SDI_IOPROC_EN));
    EXPECT_EQ(board()->read64(0, REG_IRQ_MASK), 0x3E3Eu);
    EXPECT_EQ(board()->read64(1, REG_IRQ_MASK), 0x3E3Cu);
    Reply lut = control(c.handle, VELMCTL_GET_RGB_LUT, Request(0, c.key), 1028);
    // Entries are 4 bytes each after the 4-byte result, so entry 200 lies at offset 804. It holds
    // 200 in all four bytes, 0xC8C8C8C8.
    EXPECT_EQ(lut.word(4 + 4 * 200), 200u * 0x01010101u);
    EXPECT_TRUE(read_register(c.handle, c.key, REG_FPGA_REVISION).ok);
}

TEST_F(BringUp, ReleasingOneCardLeavesTheLogToTheOthers) {
    set_parameter(u"LogEnabled", 1);
    set_parameter(u"LogLevel", 0x1);
    set_parameter(u"LogOutput", 3);
    boot("board; board");
    // The amount is the same with two cards as with one after the removal, so the log's memory is
    // shared by the driver and goes only at shutdown.
    EXPECT_EQ(kernel::test::pool_bytes(0x74616C67), 8192u);
    kernel::test::surprise_remove(1);
    EXPECT_EQ(kernel::test::pool_bytes(0x74616C67), 8192u);
    HANDLE h = open_board(0);
    new_key(h);
    ASSERT_TRUE(control(h, VELMCTL_FLUSH_LOG, nullptr, 0, 0).ok);
    // Polled, because the text need not be in the file yet when the flush request returns.
    EXPECT_TRUE(eventually([&] {
        return read_file(log_file()).find("VelmMAIN_EvtDeviceControl -> ENTER") !=
               std::string::npos;
    }));
    close(h);
    kernel::test::shutdown();
    EXPECT_EQ(kernel::test::pool_bytes(0x74616C67), 0u);
}

} // namespace
} // namespace velm::driver_test
