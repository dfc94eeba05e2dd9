// The dialog with a board: Apply makes the driver reload the written values, "Flush buffer"
// writes its memory log to the log file, and failed requests show the SDK's status.
#include "keldrum_fixture.h"

#include "resource.h"
#include "velm/kernel/test_api.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace keldrum::testing {
namespace {

// Tests against a live driver: SetUp boots a single board, then each test works the dialog through
// run and checks what reached the debugger output, the log file, the recorded boxes or the
// registry.
class DriverRequests : public KeldrumTest {
protected:
    void SetUp() override {
        KeldrumTest::SetUp();
        boot(1);
    }
    // Waits until the driver's log file holds `needle`.
    bool log_file_contains(const std::string& needle) {
        // Polls, so the text may arrive after the click that asked for it returns. The file is
        // reopened on each pass to see new content, and one that does not exist yet reads as
        // empty. The loop looks at least once and gives up after 20 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            std::ifstream in(home_.path() / "drive_c" / "velmkd.log", std::ios::binary);
            std::stringstream file;
            file << in.rdbuf();
            if (file.str().find(needle) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
};

TEST_F(DriverRequests, ApplyMakesTheDriverReloadTheWrittenValues) {
    run([&](HWND dialog) {
        click(dialog, IDC_LOGGING);
        click(dialog, IDC_LOG_INFO);
        click(dialog, IDC_LOG_ERRORS);
        // The field takes kilobytes: 16 becomes 16 * 1024 = 16384, the BuffSize=0x00004000
        // expected below.
        set_text(dialog, IDC_BUFF_SIZE, u"16");
        click(dialog, IDC_DELETE_OLD);
        click(dialog, IDC_APPLY);
    });
    EXPECT_TRUE(box_texts().empty());
    EXPECT_TRUE(debugger_.contains(u"QARN: New log options: Enabled=0x00000001, "
                                   u"Level=0x00020001, Output=0x00000001, DeleteOld=0x00000000, "
                                   u"BuffSize=0x00004000, "))
        << debugger_.text();
}

TEST_F(DriverRequests, FlushWritesTheMemoryLogToTheLogFile) {
    run([&](HWND dialog) {
        click(dialog, IDC_LOGGING);
        click(dialog, IDC_LOG_INFO);
        // CB_SETCURSEL sends the dialog no selection-change notice, so Apply has to pick the
        // choice up from the control itself. Zero-based item 2 reaches the driver as Output=3.
        SendDlgItemMessageW(dialog, IDC_LOG_OUTPUT, CB_SETCURSEL, 2, 0); // "Memory buffer"
        click(dialog, IDC_APPLY);
        EXPECT_TRUE(debugger_.contains(u"Output=0x00000003")) << debugger_.text();
        click(dialog, IDC_FLUSH_BUFFER);
        EXPECT_TRUE(log_file_contains("TalKM_Log: Flushing stated at"));
    });
    EXPECT_TRUE(box_texts().empty());
}

TEST_F(DriverRequests, RequestsToARemovedBoardShowTheSdkStatus) {
    run([&](HWND dialog) {
        // Removed while the dialog is already open, so opening it still finds the board.
        velm::kernel::test::surprise_remove(0);
        set_text(dialog, IDC_BUFF_SIZE, u"64");
        click(dialog, IDC_APPLY);
        click(dialog, IDC_LOGGING);
        click(dialog, IDC_FLUSH_BUFFER);
    });
    EXPECT_EQ(box_texts(), (std::vector<std::u16string>{u"Torvane error, code=255",
                                                        u"Torvane error, code=255"}));
    // Apply stored the size, 64 * 1024 = 65536, although its request to the driver failed.
    EXPECT_EQ(dword(u"BuffSize"), 65536u);
}

} // namespace
} // namespace keldrum::testing
