/*
 * Defines the fixture's helpers that work outside the driver's own requests: a lookup in the
 * registry's map of serial ports, and the far end of the board's UART, which can send to the card
 * or be emptied.
 */
#include "uart_test_fixture.h"

namespace velm::driver_test {

std::vector<std::u16string> UartTest::serialcomm_entries(const std::u16string& name) {
    std::vector<std::u16string> found;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return found;
    for (DWORD i = 0;; i++) {
        WCHAR value[512];
        BYTE data[512];
        // Reset on each pass, since RegEnumValueW overwrites the sizes with the lengths it found.
        DWORD value_chars = 512, data_bytes = sizeof(data), type = 0;
        if (RegEnumValueW(key, i, value, &value_chars, nullptr, &type, data, &data_bytes) !=
            ERROR_SUCCESS)
            break;
        std::u16string text(reinterpret_cast<const char16_t*>(data), data_bytes / 2);
        // The stored data includes its terminating null, so the name needs one too to match.
        if (type == REG_SZ && text == name + u'\0')
            found.emplace_back(value, value_chars);
    }
    RegCloseKey(key);
    return found;
}

void UartTest::peer_send(const std::string& bytes, size_t board_index) {
    board(board_index)
        ->uart_peer_send(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(kernel::test::wait_idle(board_index));
}

std::string UartTest::peer_take(size_t board_index) {
    auto bytes = board(board_index)->uart_peer_take();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace velm::driver_test
