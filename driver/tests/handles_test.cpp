// Handles opened through the UART interface are COM-port handles: one at a time, and their reads
// and writes go to the UART.
#include "driver_fixture.h"

namespace velm::driver_test {
namespace {

class Handles : public DriverTest {};

TEST_F(Handles, OneComPortHandleAtATime) {
    boot("board");
    std::u16string uart = interface_paths(GUID_DEVINTERFACE_VELM_UART).at(0);
    HANDLE first = open_path(uart);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(open_path(uart), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
    // Board handles are not counted.
    EXPECT_NE(open_board(), INVALID_HANDLE_VALUE);
    char byte = 0;
    DWORD bytes = 0;
    EXPECT_TRUE(ReadFile(first, &byte, 1, &bytes, nullptr)); // ends at the default time-outs
    EXPECT_EQ(bytes, 0u);
    close(first);
    EXPECT_NE(open_path(uart), INVALID_HANDLE_VALUE);
}

TEST_F(Handles, EachBoardHasItsOwnComPort) {
    boot("board; board");
    auto uart = interface_paths(GUID_DEVINTERFACE_VELM_UART);
    ASSERT_EQ(uart.size(), 2u);
    EXPECT_NE(open_path(uart[0]), INVALID_HANDLE_VALUE);
    EXPECT_NE(open_path(uart[1]), INVALID_HANDLE_VALUE);
}

} // namespace
} // namespace velm::driver_test
