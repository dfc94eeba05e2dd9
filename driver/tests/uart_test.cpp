// The driver's own UART requests on a stepped board: who may send them, the baud-rate table,
// reads and writes with their time-outs and limits, the receive ring, and the ring emptied by an
// SDI lock change.
#include "uart_test_fixture.h"

#include "velm/kernel/test_interrupts.h"

namespace velm::driver_test {
namespace {

// A write time-out (ms) that a write's interrupt stalls outlast on no host: the default one, 1 ms
// a byte, is missed when the interrupt thread gets a fraction of a processor.
constexpr ULONG kNoTimeOutOnALoadedHost = 60000;

// Both helpers put the channel and the client's key first in the request. set_baud adds the rate
// and a divisor that defaults to 0, which counts as no divisor given for a rate outside the table.
class Uart : public UartTest {
protected:
    Reply set_baud(const Client& c, ULONG baud, ULONG divisor = 0, UCHAR chnl = 0) {
        return control(c.handle, VELMCTL_SET_UART_BR, Request(chnl, c.key).add(baud).add(divisor),
                       4);
    }
    Reply get_baud(const Client& c) {
        return control(c.handle, VELMCTL_GET_UART_BR, Request(0, c.key), 12);
    }
};

// Sends the same four requests for each case and expects one outcome for all of them. A key counts
// only on the handle it belongs to: the owner's key sent through the other handle is denied just
// like key 0. A wrong channel is a different failure, an invalid parameter, even when the key is
// good.
TEST_F(Uart, OnlyAKeyOwningTheUartFlagOnChannelZeroPasses) {
    boot("board");
    Client owner = uart_client();
    Client other = client();
    struct Case {
        const char* name;
        HANDLE handle;
        ULONG key;
        UCHAR chnl;
        DWORD error; // 0: passes
    };
    const Case cases[] = {
        {"owner", owner.handle, owner.key, 0, 0},
        {"key without the flag", other.handle, other.key, 0, ERROR_ACCESS_DENIED},
        {"key 0", owner.handle, 0, 0, ERROR_ACCESS_DENIED},
        {"owner's key on another handle", other.handle, owner.key, 0, ERROR_ACCESS_DENIED},
        {"owner on channel 1", owner.handle, owner.key, 1, ERROR_INVALID_PARAMETER},
        {"owner on channel 7", owner.handle, owner.key, 7, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (ULONG code : {VELMCTL_UART_GET_RX_COUNT, VELMCTL_UART_READ, VELMCTL_UART_WRITE,
                           VELMCTL_UART_FLUSH_RX}) {
            // One oversized request serves all four codes; past the channel and key the test fills
            // in no length or data.
            Request in = Request(c.chnl, c.key).resize(269);
            Reply r = control(c.handle, code, in, 264);
            EXPECT_EQ(r.ok, c.error == 0) << std::hex << code;
            EXPECT_EQ(r.error, c.error) << std::hex << code;
        }
    }
    // Even the owner's accepted write moves no byte, as its request names none.
    EXPECT_EQ(board()->board_counters().uart_sent, 0u);
}

// Rate times divisor stays near 7.8 million in each row: 9600 x 814 = 7,814,400 and 115200 x 68 =
// 7,833,600. A new row should fit that product.
TEST_F(Uart, BaudRatesGoThroughTheDivisorTable) {
    boot("board");
    Client c = uart_client();
    EXPECT_EQ(divisor_register(), 68u); // 115200 from bring-up
    const std::pair<ULONG, ULONG> table[] = {{9600, 814},  {14400, 543}, {19200, 407},
                                             {38400, 203}, {57600, 136}, {115200, 68}};
    for (auto [baud, divisor] : table) {
        SCOPED_TRACE(baud);
        Reply r = set_baud(c, baud, 999); // the divisor field is only for rates outside the table
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.result(), 0u);
        EXPECT_EQ(divisor_register(), divisor);
        // The query must give back the pair just set, so the table is checked in both directions.
        r = get_baud(c);
        ASSERT_TRUE(r.ok) << r.error;
        // word() takes a byte offset: the rate sits at 4 and the divisor at 8 of the 12-byte
        // answer.
        EXPECT_EQ(r.word(4), baud);
        EXPECT_EQ(r.word(8), divisor);
    }
}

TEST_F(Uart, UnknownRateNeedsADivisorAndAnUnknownDivisorIsReported) {
    boot("board");
    Client c = uart_client();
    Reply r = set_baud(c, 12345);
    EXPECT_EQ(r.error, (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(last_errors(c.handle).UartError[0], (ULONG)VELM_UART_ERROR_BAUD);
    // The refused request left the register at its bring-up value.
    EXPECT_EQ(divisor_register(), 68u);

    // With a divisor supplied, the same rate passes and 100 reaches the register as given.
    r = set_baud(c, 12345, 100);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(divisor_register(), 100u);
    // The query goes from the divisor back to a rate, and 100 belongs to no row of the table, so
    // it fails with its own error code.
    r = get_baud(c);
    EXPECT_EQ(r.error, (DWORD)ERROR_INTERNAL_ERROR);
    EXPECT_EQ(last_errors(c.handle).UartError[0], (ULONG)VELM_UART_ERROR_DIVISOR);
}

TEST_F(Uart, WrittenBytesComeBackThroughTheLoopback) {
    boot("board");
    Client c = uart_client();
    Reply w = driver_write(c, "hello, far end", kNoTimeOutOnALoadedHost);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.result(), 0u);
    EXPECT_EQ(w.word(4), 14u);
    EXPECT_EQ(w.bytes, 8u);
    // The looped-back bytes arrive through the interrupt path, so the count is only stable once
    // the board is idle.
    ASSERT_TRUE(kernel::test::wait_idle(0));
    EXPECT_EQ(rx_count(c).word(4), 14u);
    Reply r = driver_read(c, 14, 0);
    ASSERT_TRUE(r.ok) << r.error;
    // A read answers the whole structure however few bytes it holds; its Count field says how many
    // are valid.
    EXPECT_EQ(r.bytes, sizeof(VELM_ANSWER_UART_READ));
    EXPECT_EQ(r.result(), 0u);
    EXPECT_EQ(read_bytes(r), "hello, far end");
    EXPECT_EQ(board()->board_counters().uart_sent, 14u);
}

TEST_F(Uart, OverlongReadsAndWritesAreRefusedBeforeAnyByteMoves) {
    boot("board");
    Client c = uart_client();
    Reply r = driver_read(c, 257, 0);
    EXPECT_EQ(r.error, (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(last_errors(c.handle).UartError[0], (ULONG)VELM_UART_ERROR_LENGTH);
    // The length field claims 257, one over the limit, while the data stays at 256 bytes, so the
    // length alone causes the refusal.
    r = driver_write(c, text(256), 0, 257);
    EXPECT_EQ(r.error, (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(last_errors(c.handle).UartError[0], (ULONG)VELM_UART_ERROR_LENGTH);
    // Without this wait a byte still on its way out could be missed by the zero check.
    ASSERT_TRUE(kernel::test::wait_idle(0));
    EXPECT_EQ(board()->board_counters().uart_sent, 0u);
    // Exactly 256 is still accepted, which pins the limit from both sides.
    r = driver_write(c, text(256), kNoTimeOutOnALoadedHost);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.word(4), 256u);
}

TEST_F(Uart, ReadTimeOutAnswersWhatArrived) {
    boot("board uart=peer");
    Client c = uart_client();
    peer_send("abc");
    Reply r = driver_read(c, 10, 20); // the field sets the total constant, for later reads too
    ASSERT_TRUE(r.ok) << r.error;     // STATUS_TIMEOUT is a success status
    EXPECT_EQ(r.result(), (ULONG)VELM_UART_ERROR_RX_TIMEOUT);
    EXPECT_EQ(read_bytes(r), "abc");
    EXPECT_EQ(last_errors(c.handle).UartError[0], (ULONG)VELM_UART_ERROR_RX_TIMEOUT);
    Reply t = control(c.handle, VELMCTL_GET_UART_TIMEOUT, Request(0, c.key), 24);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.word(4), 0u);   // RxI
    EXPECT_EQ(t.word(8), 0u);   // RxM
    EXPECT_EQ(t.word(12), 20u); // RxC
    // A time-out field of 0 leaves the stored 20 ms in force, so this read ends too. It finds
    // nothing because the first read already took "abc".
    r = driver_read(c, 10, 0);
    EXPECT_EQ(r.result(), (ULONG)VELM_UART_ERROR_RX_TIMEOUT);
    EXPECT_EQ(read_bytes(r), "");
}

TEST_F(Uart, TimeoutsAreKeptAsSet) {
    boot("board");
    Client c = uart_client();
    ASSERT_TRUE(set_uart_timeouts(c, {1, 2, 3, 4, 5}).ok);
    Reply t = control(c.handle, VELMCTL_GET_UART_TIMEOUT, Request(0, c.key), 24);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.bytes, 24u);
    // Five different values make a swapped pair show up; the last, at i = 4, lies at offset 20 of
    // the 24 bytes.
    for (ULONG i = 0; i < 5; i++)
        EXPECT_EQ(t.word(4 + 4 * i), i + 1);
}

TEST_F(Uart, FullReceiveRingKeepsTheNewestBytes) {
    boot("board uart=peer");
    Client c = uart_client();
    // One byte more than the 5120 the ring holds, so exactly the oldest, the leading 'a', must go
    // and the read starts at 'b'.
    std::string sent = text(kRingSize + 1);
    peer_send(sent);
    EXPECT_EQ(rx_count(c).word(4), kRingSize);
    Reply r = driver_read(c, 256, 0);
    EXPECT_EQ(read_bytes(r), sent.substr(1, 256));
    // The read took 256 bytes, so the flush still has 4864 to drop.
    ASSERT_TRUE(control(c.handle, VELMCTL_UART_FLUSH_RX, Request(0, c.key), 4).ok);
    EXPECT_EQ(rx_count(c).word(4), 0u);
}

TEST_F(Uart, LockChangeEmptiesTheReceiveRing) {
    boot("board uart=peer");
    Client c = uart_client();
    peer_send("stale");
    // Shows that the bytes were there, so the later zero comes from the signal change.
    EXPECT_EQ(rx_count(c).word(4), 5u);
    board()->set_signal(false);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    EXPECT_EQ(rx_count(c).word(4), 0u);
}

TEST_F(Uart, WriteTimeOutReportsTheBytesThatLeft) {
    boot("board uart=peer");
    Client c = uart_client();
    // The interrupt sends a byte a pass; held after 100, it leaves the rest to the time-out
    // however late the timer runs.
    kernel::test::hold_interrupts(0, 100);
    Reply r = driver_write(c, text(256), 1);
    // Resumed before the first assertion, because a failing ASSERT leaves the function and would
    // keep the interrupts held.
    kernel::test::resume_interrupts(0);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.result(), (ULONG)VELM_UART_ERROR_TX_TIMEOUT);
    // An upper bound only, since the time-out may strike before all 100 passes have run.
    EXPECT_LE(r.word(4), 100u);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    std::string arrived = peer_take();
    // The reported count must equal what the far end received, neither more nor less.
    EXPECT_EQ(r.word(4), arrived.size());
    EXPECT_EQ(arrived, text(256).substr(0, arrived.size()));
}

} // namespace
} // namespace velm::driver_test
