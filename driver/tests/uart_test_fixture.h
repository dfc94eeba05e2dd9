// The UART tests' fixture: a client that owns the UART flag, the driver's UART requests, COM
// ports opened through their DOS name, and waits for what the interrupt path delivers.
#pragma once

#include "driver_fixture.h"
#include "uart/uart_protocol.h"

#include <ntddser.h>

#include <string>
#include <vector>

namespace velm::driver_test {

// Read and write time-outs in milliseconds, in COMMTIMEOUTS order.
struct UartTimeouts {
    ULONG RxI, RxM, RxC, TxM, TxC;
};

class UartTest : public DriverTest {
protected:
    static constexpr ULONG kRingSize = 5120;
    static constexpr DWORD kGenerous = 10000; // ms; only a failing test waits this long

    // A board handle whose key owns the UART flag (board 0).
    Client uart_client(size_t board_index = 0) { return client(VELM_ACCESS_UART, board_index); }

    // The card's baud-rate divisor, read through a register-tester client of its own.
    ULONG divisor_register() {
        if (!tester_.handle)
            tester_ = client(VELM_ACCESS_TESTER);
        Reply r = read_register(tester_.handle, tester_.key, REG_UART_DIVISOR);
        EXPECT_TRUE(r.ok) << r.error;
        return (ULONG)(r.qword(4) & 0xFFF);
    }

    static Reply set_uart_timeouts(const Client& c, UartTimeouts t) {
        return control(c.handle, VELMCTL_SET_UART_TIMEOUT,
                       Request(0, c.key).add(t.RxI).add(t.RxM).add(t.RxC).add(t.TxM).add(t.TxC), 4);
    }
    static Reply rx_count(const Client& c) {
        return control(c.handle, VELMCTL_UART_GET_RX_COUNT, Request(0, c.key), 8);
    }
    static Reply driver_read(const Client& c, ULONG length, ULONG timeout_ms) {
        return control(c.handle, VELMCTL_UART_READ, Request(0, c.key).add(length).add(timeout_ms),
                       sizeof(VELM_ANSWER_UART_READ));
    }
    static Reply driver_write(const Client& c, const std::string& bytes, ULONG timeout_ms = 0,
                              ULONG length = ~0u) {
        VELMCTL_UART_WRITE_REQUEST r{};
        r.Header = {0, c.key};
        std::memcpy(r.Data, bytes.data(), std::min(bytes.size(), sizeof(r.Data)));
        r.Length = length == ~0u ? (ULONG)bytes.size() : length;
        r.Timeout = timeout_ms;
        return control(c.handle, VELMCTL_UART_WRITE, &r, sizeof(r), 8);
    }
    // The bytes a driver read answered.
    static std::string read_bytes(const Reply& r) {
        ULONG count = r.word(offsetof(VELM_ANSWER_UART_READ, Count));
        return std::string(r.out.begin() + 4, r.out.begin() + 4 + std::min<ULONG>(count, 256));
    }

    static Reply create_port(const Client& c, ULONG number, UCHAR chnl = 0) {
        return control(c.handle, VELMCTL_UART_CREATE_SERIAL_PORT, Request(chnl, c.key).add(number),
                       4);
    }
    static Reply create_port_named(const Client& c, const std::u16string& name) {
        VELMCTL_UART_PORT_NAME_REQUEST r{};
        r.Header = {0, c.key};
        for (size_t i = 0; i < name.size() && i < VELM_COM_NAME_CHARS; i++)
            r.Name[i] = name[i];
        return control(c.handle, VELMCTL_UART_CREATE_SERIAL_PORT_STR, &r, sizeof(r), 4);
    }
    static Reply delete_port(const Client& c) {
        return control(c.handle, VELMCTL_UART_DELETE_SERIAL_PORT, Request(0, c.key), 4);
    }
    // Creates COM`number` on board 0 through a client of its own.
    void make_port(ULONG number) {
        Reply r = create_port(uart_client(), number);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.result(), 0u);
    }
    HANDLE open_com(ULONG number, DWORD flags = 0) {
        std::string path = "\\\\.\\COM" + std::to_string(number);
        return open_path(std::u16string(path.begin(), path.end()), flags);
    }
    // The SERIALCOMM value names whose data is `name`.
    static std::vector<std::u16string> serialcomm_entries(const std::u16string& name);

    // A standard serial request on a COM handle.
    static Reply serial(HANDLE h, ULONG code, const void* in = nullptr, DWORD in_size = 0,
                        DWORD out_size = 0) {
        return control(h, code, in, in_size, out_size);
    }
    template <class T> static Reply serial_in(HANDLE h, ULONG code, const T& value) {
        return control(h, code, &value, sizeof(value), 0);
    }

    // Bytes from the far end (a board with uart=peer), delivered through the interrupt path.
    void peer_send(const std::string& bytes, size_t board_index = 0);
    // Bytes the far end received from the card.
    std::string peer_take(size_t board_index = 0);

    static std::string text(size_t n, char first = 'a') {
        std::string s(n, 0);
        for (size_t i = 0; i < n; i++)
            s[i] = (char)(first + i % 26);
        return s;
    }

    // An overlapped operation on a COM handle, with its event.
    struct Pending {
        OVERLAPPED ov{};
        Pending() { ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
        ~Pending() { CloseHandle(ov.hEvent); }
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        bool ended(DWORD ms) const { return WaitForSingleObject(ov.hEvent, ms) == WAIT_OBJECT_0; }
    };

private:
    Client tester_{};
};

} // namespace velm::driver_test
