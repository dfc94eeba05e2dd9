// The kernel log: options from the Parameters key, line layout, the three outputs, the ring's
// wrap, the flush and reload requests, and the flush at unload.
#include "driver_fixture.h"

#include <functional>

namespace velm::driver_test {
namespace {

// Pool tag of the ring's buffer. Passed to pool_bytes, it lets the tests measure the ring from
// outside: 8192 or 16384 bytes while it exists, 0 after unload.
constexpr ULONG kRingTag = 0x74616C67;

// Each test writes its options first and then calls start(), because the log takes them from the
// registry when the driver boots. Options changed after that count only once reload() has been
// sent. The tests then make traffic and look for its records in the debugger text or the file.
class KernelLog : public DriverTest {
protected:
    // Only writes the registry. The outputs used here are 1 for the debugger, 2 for the file and 3
    // for the ring; level is a mask of record categories. DeleteOld and BuffSize are left as they
    // were, so a test that needs them sets them itself.
    void options(DWORD enabled, DWORD level, DWORD output) {
        set_parameter(u"LogEnabled", enabled);
        set_parameter(u"LogLevel", level);
        set_parameter(u"LogOutput", output);
    }
    void start() {
        boot("board");
        h_ = open_board();
        key_ = new_key(h_);
    }
    // A few records: the dispatcher's entry and completion lines.
    void some_requests(int n = 1) {
        // The 12-byte output size shows up in the records as "len=12", which lets a test count
        // these requests in the text.
        for (int i = 0; i < n; i++)
            control(h_, VELMCTL_GET_CAPS, Request(0, key_), 12);
    }
    Reply reload() { return control(h_, VELMCTL_LOAD_LOG_OPTIONS, nullptr, 0, 0); }
    Reply flush() { return control(h_, VELMCTL_FLUSH_LOG, nullptr, 0, 0); }
    // Reads the file afresh on each try, so text that arrives after the request has returned is
    // still found.
    bool file_has(const std::string& text) {
        return eventually([&] { return read_file(log_file()).find(text) != std::string::npos; });
    }
    HANDLE h_ = INVALID_HANDLE_VALUE;
    ULONG key_ = 0;
};

TEST_F(KernelLog, LevelZeroDisablesTheLog) {
    // Enabled is 1 here, so the zero level alone turns the log off. The notice still reaches the
    // debugger, but no Velm_ record does.
    options(1, 0, 1);
    start();
    some_requests();
    std::string text = debugger_output();
    EXPECT_NE(text.find("TalKM_Log: LOG IS DISABLED!\n"), std::string::npos);
    EXPECT_EQ(text.find("Velm_"), std::string::npos);
}

TEST_F(KernelLog, UnknownOutputFailsTheStartAndTheDriverWorksOn) {
    // Output 4 is none of the three outputs. The failed log start costs one warning and every
    // record, while the board still opens and answers requests.
    options(1, 0x1, 4);
    start();
    EXPECT_TRUE(control(h_, VELMCTL_GET_CAPS, Request(0, key_), 12).ok);
    std::string text = debugger_output();
    EXPECT_NE(
        text.find("VELMKD: WARNING!!! TalKM_LogInit failed, Log engine works incorrectly\r\n"),
        std::string::npos);
    EXPECT_EQ(text.find("Velm_"), std::string::npos);
}

TEST_F(KernelLog, DebuggerLinesCarryBannerPrefixAndCategory) {
    options(1, 0x20001, 1);
    start();
    // A request starts with a channel byte and a four-byte key, five bytes in all. Cutting it to 4
    // makes the input check fail with 0xC0000023, STATUS_BUFFER_TOO_SMALL, which the ERR record
    // must quote.
    control(h_, VELMCTL_GET_CAPS, Request(0, key_).resize(4), 12); // too short: an ERR record
    std::string text = debugger_output();
    EXPECT_TRUE(contains_shape(text, "TalKM_Log: Logging stated at: %%/%%/%%%%, %%:%%:%%\r\n"
                                     "Velm_INF: "))
        << text;
    EXPECT_NE(text.find("Velm_INF: Driver Version: 2.1.0.99\r\n"), std::string::npos);
    EXPECT_NE(text.find("Velm_ERR: ERROR!!! GetIoCtlBuffers failed for IN buffer, "
                        "status=0xC0000023\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("\t"), std::string::npos); // no counter or time with the debugger
}

TEST_F(KernelLog, FileOutputWritesEveryRecordAndTheFlushRequestDoesNothing) {
    options(1, 0x1, 2);
    set_parameter(u"DeleteOld", 1);
    start();
    some_requests();
    EXPECT_TRUE(file_has("Velm_INF: VelmMAIN_EvtDeviceControl -> ENTER\r\n"));
    std::string text = read_file(log_file());
    // In the file a record starts with its counter, a tab, the time and another tab. The leading
    // newline ties the match to the start of a line, and the zero counter shows that it is the
    // first record.
    EXPECT_TRUE(contains_shape(text, "\n00000000\t%%%%.%%%%%%%%\tVelm_INF: ")) << text;
    // With direct file output there is nothing to flush, yet the request must succeed and return
    // no bytes.
    Reply r = flush();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, 0u);
}

TEST_F(KernelLog, RingReachesTheFileOnlyWhenFlushed) {
    options(1, 0x1, 3);
    set_parameter(u"BuffSize", 100);
    start();
    // The 100 bytes asked for are not taken literally: the ring still gets 8192.
    EXPECT_EQ(kernel::test::pool_bytes(kRingTag), 8192u);
    some_requests(3);
    // Checked before the flush, with no waiting: the three requests are in the ring and must not
    // have touched the file.
    EXPECT_EQ(read_file(log_file()).find("Velm_"), std::string::npos);
    EXPECT_TRUE(flush().ok);
    EXPECT_TRUE(file_has("Velm_INF: VelmMAIN_EvtDeviceControl -> ENTER"));
    EXPECT_NE(read_file(log_file()).find("TalKM_Log: Flushing stated at: "), std::string::npos);
}

TEST_F(KernelLog, RingOverflowKeepsTheNewestAndMarksTheCut) {
    options(1, 0x1, 3);
    set_parameter(u"DeleteOld", 1);
    start();
    // Enough records to fill the 8192-byte ring and wrap it, so the oldest are overwritten before
    // the flush.
    some_requests(200);
    // No other request in this test asks for 28 bytes, so "len=28" marks the newest record
    // unmistakably.
    control(h_, VELMCTL_GET_VERSIONS, nullptr, 0, 28); // the newest record's request
    ASSERT_TRUE(flush().ok);
    ASSERT_TRUE(file_has("TalKM_Log: Flushing stated at: "));
    // Waiting for the banner is not enough, since it precedes the records. The newest record must
    // be in the file too before the text is taken apart.
    ASSERT_TRUE(file_has("len=28\r\n"));
    std::string text = read_file(log_file());
    size_t banner = text.find("TalKM_Log: Flushing stated at: ");
    // Starts just after the banner's own line end; the 2 skips its "\r\n". What follows is the
    // ring's content, led by the cut mark.
    std::string flushed = text.substr(text.find("\r\n", banner) + 2);
    EXPECT_EQ(flushed.substr(0, 2), "\r\n"); // the cut
    // What the ring held when the flush request came: at most the ring, ending with the newest
    // records (the flush request's own records follow).
    ASSERT_NE(flushed.find("len=28\r\n"), std::string::npos);
    // The last ENTER belongs to the flush request itself, so cutting there leaves what was held
    // before it.
    std::string held = flushed.substr(0, flushed.rfind("VelmMAIN_EvtDeviceControl -> ENTER"));
    // The 2 extra bytes are the "\r\n" of the cut mark, which is added on output and takes no room
    // in the ring.
    EXPECT_LE(held.size(), 8192u + 2);
    EXPECT_GT(held.size(), 7800u); // less the end left over at the wrap and the record cut
    EXPECT_EQ(flushed.find("\n00000000\t"), std::string::npos); // the oldest records are gone
}

TEST_F(KernelLog, ReloadRestartsFromTheRegistry) {
    options(1, 0x1, 1);
    start();
    // Nothing changes yet: the driver keeps logging to the debugger until the reload request makes
    // it read these values.
    options(1, 0x1, 3);
    set_parameter(u"BuffSize", 16384);
    ASSERT_TRUE(reload().ok);
    EXPECT_NE(debugger_output().find("QARN: New log options: Enabled=0x00000001, Level=0x00000001, "
                                     "Output=0x00000003, DeleteOld=0x00000000, "
                                     "BuffSize=0x00004000, \r\n"),
              std::string::npos);
    // The new size is in force at once: 16384 is the 0x00004000 in the line above.
    EXPECT_EQ(kernel::test::pool_bytes(kRingTag), 16384u);
    some_requests();
    ASSERT_TRUE(flush().ok);
    EXPECT_TRUE(file_has("Velm_INF: VelmMAIN_EvtDeviceControl -> ENTER"));
    std::string text = read_file(log_file());
    // A reload starts a new log: the banner is written again and the record counter is back at
    // zero.
    EXPECT_TRUE(contains_shape(text, "Logging stated at: %%/%%/%%%%, %%:%%:%%\r\n00000000\t"))
        << text;

    remove_parameter(u"BuffSize"); // keeps the previous ring size
    ASSERT_TRUE(reload().ok);
    EXPECT_EQ(kernel::test::pool_bytes(kRingTag), 16384u);

    remove_parameter(u"LogLevel"); // disables the log
    // Drops the earlier text, so the notice found below can only come from this reload.
    clear_debugger_output();
    ASSERT_TRUE(reload().ok);
    EXPECT_NE(debugger_output().find("TalKM_Log: LOG IS DISABLED!"), std::string::npos);
    // Made with the log off. If these were still recorded, the count at the end would be 2 instead
    // of 1.
    some_requests();
    flush();
    kernel::test::shutdown();
    // Records from before the reload still reach the file at unload; none from after it.
    text = read_file(log_file());
    size_t answers = 0;
    // Stepping on by one from each match is enough to find the next and keeps the loop from
    // finding the same one forever. The single hit is the request made while the ring was active;
    // those before it went to the debugger.
    for (size_t at = 0; (at = text.find("len=12\r\n", at)) != std::string::npos; at++)
        answers++;
    EXPECT_EQ(answers, 1u) << text;
}

TEST_F(KernelLog, RingIsFlushedAndClosedWhenTheDriverUnloads) {
    options(1, 0x1, 3);
    start();
    some_requests();
    close(h_);
    // No flush request is sent, so whatever the file holds afterwards was put there by the unload.
    // The file is read without waiting, as the records must be written by the time shutdown
    // returns.
    kernel::test::shutdown();
    EXPECT_NE(read_file(log_file()).find("Velm_INF: VelmMAIN_EvtDeviceControl -> ENTER"),
              std::string::npos);
    EXPECT_EQ(kernel::test::pool_bytes(kRingTag), 0u);
}

// Routines write their entry and, in the same category, their leave with the status they end
// with; a routine called by another leaves before it.
TEST_F(KernelLog, RoutinesLogTheirEntryAndLeaveWithTheirStatus) {
    options(1, 0x1 | 0x10 | 0x20 | 0x400 | 0x800, 1); // INF, DMA, URT, SDI, I2C
    start();
    // Gives the key channel 0 and the UART, so those requests get past the access check and reach
    // the routines under test. Channel 1 stays without access, which the refused request relies
    // on: it ends with C0000022, access denied.
    ASSERT_TRUE(set_mask(h_, key_, VELM_ACCESS_DMA0 | VELM_ACCESS_UART).ok);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> lines; // in this order
    };
    const std::string enter = " -> ENTER\r\n", leave = " -> LEAVE, status=0x";
    const Case cases[] = {
        {"refused request",
         [&] { control(h_, VELMCTL_DMA_STOP_GRABBING, Request(1, key_), 4); },
         {"Velm_INF: VelmMAIN_EvtDeviceControl" + enter,
          "Velm_INF: VelmMAIN_EvtDeviceControl" + leave + "C0000022\r\n"}},
        {"lock on a stopped channel",
         [&] { control(h_, VELMCTL_DMA_LOCK_BUFFER, Request(0, key_), 49); },
         {"Velm_DMA: Velm_LockBuffer" + enter, "Velm_DMA: Velm_LockBuffer" + leave + "C0000184"}},
        {"snap before a prepare",
         [&] { control(h_, VELMCTL_DMA_SNAP_IMAGE_0, nullptr, 0, 4096); },
         {"Velm_DMA: VelmDMA_Snap" + enter, "Velm_DMA: VelmDMA_Snap" + leave + "C0000184"}},
        {"I2C read",
         [&] { control(h_, VELMCTL_READ_I2C, Request(0, key_).add(USHORT(0x22)), 6); },
         {"Velm_I2C: VelmI2C_EvtDeviceControl" + enter, "Velm_I2C: VelmI2C_Read" + enter,
          "Velm_I2C: VelmI2C_Read" + leave + "00000000",
          "Velm_I2C: VelmI2C_EvtDeviceControl" + leave + "00000000"}},
        {"UART request",
         [&] { control(h_, VELMCTL_UART_FLUSH_RX, Request(0, key_), 4); },
         {"Velm_URT: VelmUART_DeviceControl" + enter,
          "Velm_URT: VelmUART_DeviceControl" + leave + "00000000"}},
        {"lock change",
         [&] {
             board()->set_signal(false);
             // The lock change is handled in a DPC, not in a request, so the test has to wait for
             // it to finish before reading the text.
             ASSERT_TRUE(kernel::test::wait_idle(0));
         },
         {"Velm_SDI: VelmSDI_DoDPC" + enter, "Velm_SDI: VelmSDI_DoDPC" + leave + "00000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must find its lines in its own output, not in that of the case before.
        clear_debugger_output();
        c.act();
        std::string text = debugger_output();
        size_t at = 0;
        for (const auto& line : c.lines) {
            // Searching on from the previous match enforces the order. For the I2C read that means
            // outer entry, inner entry, inner leave, outer leave; an inner routine that left after
            // its caller would not be found.
            at = text.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << text;
        }
    }
}

} // namespace
} // namespace velm::driver_test
