// COM ports of the card's UART on a stepped board: the DOS name and its SERIALCOMM entry, the
// comm functions of a Windows serial program on "\\.\COM5", reads in COMMTIMEOUTS semantics,
// writes that never lose their bytes, the wait on the event mask, purge, and the standard serial
// requests with their refusals.
#include "uart_test_fixture.h"

#include "velm/kernel/test_interrupts.h"

#include <array>
#include <atomic>
#include <thread>

namespace velm::driver_test {
namespace {

// Exercises a COM port on the card's UART from both ends: Windows comm calls or raw serial
// requests on the port handle, and a loopback or scripted peer at the far side. com5() creates the
// port, opens it for overlapped I/O and sets the time-outs that decide whether a read returns at
// once or stays pending. read() and write() turn overlapped calls into blocking ones, while
// start_read() and result() split a call so that a test can act in between. A test boots the board
// first and lets the kernel go idle before it takes what the peer received.
class Serial : public UartTest {
protected:
    // COM5 on board 0, opened for overlapped I/O, with the given read and write time-outs.
    HANDLE com5(COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 0}) {
        // The name has to exist before it can be opened. With the default time-outs, MAXDWORD and
        // zeros, a read returns at once with whatever is in the ring, so it cannot hang a test.
        make_port(5);
        // Overlapped, so that a read, a write and an event wait can be pending on the same handle
        // together.
        HANDLE h = open_com(5, FILE_FLAG_OVERLAPPED);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(SetCommTimeouts(h, &timeouts));
        return h;
    }
    // A synchronous read of up to n bytes, or the error text "error N".
    static std::string read(HANDLE h, DWORD n) {
        std::string buffer(n, 0);
        Pending p;
        DWORD got = 0;
        // A call that ended at once has filled `got` already; a pending one is waited for without
        // limit, so the time-outs of the port must end it. Fewer bytes than asked is a normal
        // outcome, not an error.
        if (!ReadFile(h, buffer.data(), n, &got, &p.ov) &&
            (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(h, &p.ov, &got, TRUE)))
            return "error " + std::to_string(GetLastError());
        return buffer.substr(0, got);
    }
    // Returns the bytes reported as written, which is less than the size after a write time-out,
    // or ~0u when the call failed.
    static DWORD write(HANDLE h, const std::string& bytes) {
        Pending p;
        DWORD put = 0;
        if (!WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, &p.ov) &&
            (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(h, &p.ov, &put, TRUE)))
            return ~0u;
        return put;
    }
    static ULONG in_queue(HANDLE h) {
        COMSTAT stat{};
        EXPECT_TRUE(ClearCommError(h, nullptr, &stat));
        return stat.cbInQue;
    }
    // An overlapped read left pending; `buffer` receives its bytes.
    static bool start_read(HANDLE h, std::string& buffer, Pending& p) {
        // False means that the read ended at once or failed. While it is pending, `buffer` must
        // not be resized or destroyed, because the bytes are stored straight into it.
        DWORD got = 0;
        return !ReadFile(h, buffer.data(), (DWORD)buffer.size(), &got, &p.ov) &&
               GetLastError() == ERROR_IO_PENDING;
    }
    // The bytes an overlapped operation moved once it ended, or ~0u with the error in `error`.
    static DWORD result(HANDLE h, Pending& p, DWORD* error = nullptr) {
        DWORD n = 0;
        // The wait has a limit so that a lost completion fails the test instead of hanging it. The
        // cancel then lets the blocking call below return, and the caller's buffer and OVERLAPPED
        // are free again.
        if (!p.ended(kGenerous)) {
            ADD_FAILURE() << "the operation did not end";
            CancelIoEx(h, &p.ov);
        }
        if (GetOverlappedResult(h, &p.ov, &n, TRUE))
            return n;
        if (error)
            *error = GetLastError();
        return ~0u;
    }
};

TEST_F(Serial, PortIsCreatedOnceWithItsLinkAndSerialcommEntryAndDeleted) {
    boot("board");
    Client c = uart_client();
    // Before the port is created the name does not exist at all, which gives a different error
    // from a port that is in use.
    EXPECT_EQ(open_com(5), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    Reply r = create_port(c, 5);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.result(), 0u);
    auto entries = serialcomm_entries(u"COM5");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find(u"velm_uart_00"), std::u16string::npos);

    HANDLE port = open_com(5);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // It is the one COM-port handle of the UART.
    EXPECT_EQ(open_path(interface_paths(GUID_DEVINTERFACE_VELM_UART).at(0)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);

    for (ULONG again : {5u, 6u}) { // a taken name, and a second name for the same UART
        r = create_port(c, again);
        ASSERT_TRUE(r.ok) << r.error;
        // A repeated create completes as a request; the refusal is in the result word and in the
        // UART error word of the board.
        EXPECT_EQ(r.result(), (ULONG)VELM_UART_ERROR_PORT_EXISTS);
        EXPECT_EQ(last_errors(c.handle).UartError[0], (ULONG)VELM_UART_ERROR_PORT_EXISTS);
    }
    // The refused second name must leave neither a link nor a registry entry behind.
    EXPECT_EQ(open_com(6), INVALID_HANDLE_VALUE);
    EXPECT_EQ(serialcomm_entries(u"COM6").size(), 0u);
    // The port is closed before it is deleted, so the delete meets no open handle.
    close(port);

    r = delete_port(c);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.result(), 0u);
    EXPECT_EQ(open_com(5), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(serialcomm_entries(u"COM5").empty());
    r = delete_port(c); // nothing left to delete
    // Unlike a repeated create, a delete without a port fails as a request, and its cause is found
    // in the error word.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(last_errors(c.handle).UartError[0], (ULONG)VELM_UART_ERROR_PORT_DELETE);
}

// Port requests run in work items beside the request handlers, which read the error words.
TEST_F(Serial, PortRequestsLeaveTheirErrorWordBesideOtherRequests) {
    boot("board");
    Client c = uart_client();
    // A second handle lets the error words be read while the port requests run on the first.
    HANDLE reader = open_board();
    std::atomic<bool> done{false};
    std::thread reads([&] {
        while (!done)
            last_errors(reader);
    });
    // Each round goes through success, refusal and success. The result words would show a mix-up
    // with the concurrent reads, and EXPECT keeps the loop going to the join below.
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(create_port(c, 5).result(), 0u);
        EXPECT_EQ(create_port(c, 5).result(), (ULONG)VELM_UART_ERROR_PORT_EXISTS);
        EXPECT_EQ(delete_port(c).result(), 0u);
    }
    done = true;
    reads.join();
    // The last request succeeded, so the error of the refused create before it no longer stands.
    EXPECT_EQ(last_errors(reader).UartError[0], 0u);
}

TEST_F(Serial, OnlyComAndANumberFromOneTo256AreAcceptedAsNames) {
    boot("board");
    Client c = uart_client();
    // The refused names cover lower case, a leading zero, a sign, trailing text and both ends of
    // the range. 4294967297 is 2^32 + 1 and would pass as COM1 if the number wrapped in 32 bits.
    const std::pair<std::u16string, bool> names[] = {
        {u"COM1", true},
        {u"COM256", true},
        {u"COM42", true},
        {u"COM0", false},
        {u"COM05", false},
        {u"COM257", false},
        {u"com5", false},
        {u"COM", false},
        {u"COM5X", false},
        {u"LPT1", false},
        {u"", false},
        {u"COM-1", false},
        {u"COM4294967297", false},
        {u"COM" + std::u16string(97, u'1'), false}, // unterminated
    };
    for (const auto& [name, valid] : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        Reply r = create_port_named(c, name);
        EXPECT_EQ(r.ok, valid);
        if (!valid) {
            EXPECT_EQ(r.error, (DWORD)ERROR_INVALID_PARAMETER);
            continue;
        }
        EXPECT_EQ(r.result(), 0u);
        EXPECT_EQ(serialcomm_entries(name).size(), 1u);
        // The UART takes one name at a time, so without this delete the next valid name would be
        // answered with PORT_EXISTS.
        EXPECT_TRUE(delete_port(c).ok);
    }
    // Requests that give a number instead of a name keep to the same range, 1 to 256.
    for (ULONG number : {0u, 257u, 0xFFFFFFFFu}) {
        Reply r = create_port(c, number);
        EXPECT_EQ(r.error, (DWORD)ERROR_INVALID_PARAMETER) << number;
    }
    EXPECT_EQ(create_port(c, 5, 1).error, (DWORD)ERROR_INVALID_PARAMETER); // channel 1
}

TEST_F(Serial, ReleasingTheHardwareLeavesNoNameBehind) {
    boot("board");
    make_port(5);
    kernel::test::surprise_remove(0);
    // The removal finishes in the background; the name is looked up after it is done.
    kernel::test::wait_pnp_idle();
    EXPECT_TRUE(serialcomm_entries(u"COM5").empty());
    EXPECT_EQ(open_com(5), INVALID_HANDLE_VALUE);
    kernel::test::arrive(0);
    kernel::test::wait_pnp_idle();
    // A name left over from the removed device would turn this result into PORT_EXISTS.
    Reply r = create_port(uart_client(), 5);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.result(), 0u);
}

TEST_F(Serial, ProgramTalksToTheLoopbackThroughComFive) {
    boot("board");
    make_port(5);
    // Opened without the overlapped flag, so the calls below block and can pass a null OVERLAPPED.
    HANDLE h = open_com(5);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h, &dcb));
    EXPECT_EQ(dcb.BaudRate, (DWORD)CBR_115200);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    dcb.BaudRate = CBR_57600;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    ASSERT_TRUE(SetCommState(h, &dcb));
    // The state is read back into the same structure, so the rate checked next is the one the
    // driver keeps.
    ASSERT_TRUE(GetCommState(h, &dcb));
    EXPECT_EQ(dcb.BaudRate, (DWORD)CBR_57600);
    // The fields are the read interval, the read multiplier and constant, then the write
    // multiplier and constant. The two constants bound each transfer, so a silent loopback ends
    // the test instead of blocking it.
    COMMTIMEOUTS timeouts{0, 0, kGenerous, 0, kGenerous};
    ASSERT_TRUE(SetCommTimeouts(h, &timeouts));
    COMMTIMEOUTS back{};
    ASSERT_TRUE(GetCommTimeouts(h, &back));
    EXPECT_EQ(back.ReadTotalTimeoutConstant, kGenerous);

    const char ping[] = "ping";
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, ping, 4, &n, nullptr));
    EXPECT_EQ(n, 4u);
    char pong[8] = {};
    // With no interval time-out the read lasts until all 4 bytes are back or the total has run
    // out.
    ASSERT_TRUE(ReadFile(h, pong, 4, &n, nullptr));
    EXPECT_EQ(std::string(pong, n), "ping");
}

TEST_F(Serial, ProgramTalksToAScriptedPeer) {
    boot("board uart=peer");
    HANDLE h = com5();
    peer_send("hello");
    // The bytes are in the receive ring as soon as peer_send() returns, so they can be counted
    // without a wait.
    EXPECT_EQ(in_queue(h), 5u);
    // Asking for 16 with 5 there returns the 5, since the default time-outs do not wait for more.
    EXPECT_EQ(read(h, 16), "hello");
    EXPECT_EQ(write(h, "world"), 5u);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    EXPECT_EQ(peer_take(), "world");
}

// Reads in COMMTIMEOUTS semantics: what a read returns with what the ring holds at its start,
// without more bytes arriving.
TEST_F(Serial, ReadsEndAsTheTimeoutsSay) {
    boot("board uart=peer");
    HANDLE h = com5();
    struct Case {
        const char* name;
        COMMTIMEOUTS timeouts;
        std::string present;
        DWORD asked;
        std::string answered;
    };
    // The total time is the multiplier times the bytes asked plus the constant: 5 ms x 3 ends the
    // multiplier case after 15 ms. A read that runs out of time succeeds with the bytes it has,
    // possibly none.
    const Case cases[] = {
        {"immediate, nothing there", {MAXDWORD, 0, 0, 0, 0}, "", 5, ""},
        {"immediate, some there", {MAXDWORD, 0, 0, 0, 0}, "ab", 5, "ab"},
        {"enough there", {0, 0, 0, 0, 0}, "abc", 2, "ab"},
        {"total constant", {0, 0, 20, 0, 0}, "", 5, ""},
        {"total multiplier", {0, 5, 0, 0, 0}, "", 3, ""},
        {"partial at the total", {0, 0, 20, 0, 0}, "xy", 5, "xy"},
        {"interval after bytes", {10, 0, 0, 0, 0}, "q", 4, "q"},
        {"any byte, some there", {MAXDWORD, MAXDWORD, kGenerous, 0, 0}, "z", 4, "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers would reach the next case: "enough there" takes "ab" out of "abc" and leaves
        // the "c".
        ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR));
        COMMTIMEOUTS t = c.timeouts;
        ASSERT_TRUE(SetCommTimeouts(h, &t));
        // Sent before the read starts, so the case tests what is present at its start and not an
        // arrival during it.
        if (!c.present.empty())
            peer_send(c.present);
        EXPECT_EQ(read(h, c.asked), c.answered);
    }
    // MAXDWORD in the interval, the multiplier and the constant together is a combination the
    // driver refuses.
    COMMTIMEOUTS invalid{MAXDWORD, MAXDWORD, MAXDWORD, 0, 0};
    EXPECT_FALSE(SetCommTimeouts(h, &invalid));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// Reads that stay pending until bytes arrive.
TEST_F(Serial, PendingReadsEndWhenTheirBytesArrive) {
    boot("board uart=peer");
    HANDLE h = com5();
    struct Case {
        const char* name;
        COMMTIMEOUTS timeouts;
        DWORD asked;
        std::vector<std::string> batches; // the read ends with the last one
    };
    const Case cases[] = {
        {"no time-outs: all asked bytes", {0, 0, 0, 0, 0}, 4, {"ab", "cd"}},
        {"any byte: the first batch", {MAXDWORD, MAXDWORD, kGenerous, 0, 0}, 4, {"q"}},
        // 0x80000000 x 2 + 1 wraps to 1 ms in 32 bits; it must stay far away.
        {"saturated total", {0, 0x80000000u, 1, 0, 0}, 2, {"zz"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COMMTIMEOUTS t = c.timeouts;
        ASSERT_TRUE(SetCommTimeouts(h, &t));
        // Sized once, before the read starts, since the pending read writes into this memory.
        std::string buffer(c.asked, 0), expected;
        Pending p;
        ASSERT_TRUE(start_read(h, buffer, p));
        // 50 ms is far more than the 1 ms that a wrapped total would give, so a wrap shows here as
        // an early end.
        EXPECT_FALSE(p.ended(50));
        for (const auto& batch : c.batches) {
            // Checked ahead of each batch: after "ab" the read of 4 bytes has to go on waiting for
            // "cd".
            EXPECT_FALSE(p.ended(0));
            peer_send(batch);
            expected += batch;
        }
        ASSERT_TRUE(p.ended(kGenerous));
        // The byte count limits the comparison, as the any-byte read asks for 4 and ends with 1.
        EXPECT_EQ(buffer.substr(0, result(h, p)), expected);
    }
}

TEST_F(Serial, ZeroLengthReadsAndWritesEndAtOnce) {
    boot("board");
    HANDLE h = com5({0, 0, 0, 0, 0}); // a read of one byte would wait for ever
    char byte = 0;
    // Starts at 7 so that the zero checked below must have been stored by the call.
    DWORD n = 7;
    Pending p;
    EXPECT_TRUE(ReadFile(h, &byte, 0, &n, &p.ov));
    EXPECT_EQ(n, 0u);
    n = 7;
    EXPECT_TRUE(WriteFile(h, &byte, 0, &n, &p.ov));
    EXPECT_EQ(n, 0u);
}

TEST_F(Serial, LongWritesKeepEveryByteInOrder) {
    boot("board uart=peer");
    HANDLE h = com5();
    // 900 bytes more than the ring holds, so the write cannot be taken in one go and stays pending
    // while the ring drains and is filled again.
    std::string big = text(kRingSize + 900);
    Pending p;
    DWORD put = 0;
    ASSERT_FALSE(WriteFile(h, big.data(), (DWORD)big.size(), &put, &p.ov));
    ASSERT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
    // The transmit ring holds the pending write's bytes and keeps its size meanwhile.
    EXPECT_TRUE(SetupComm(h, 0, 60000));
    // The write ends when all its bytes are accounted for, not when the first ringful has been
    // taken.
    EXPECT_EQ(result(h, p), big.size());
    ASSERT_TRUE(kernel::test::wait_idle(0));
    EXPECT_EQ(peer_take(), big);
}

TEST_F(Serial, WriteTimeOutReportsTheBytesThatLeft) {
    boot("board uart=peer");
    // The last field is the write constant: the write has 5 ms in total, whatever its length.
    HANDLE h = com5({MAXDWORD, 0, 0, 0, 5});
    // The interrupt sends a byte a pass; held after 100, it leaves the rest to the time-out
    // however late the timer runs.
    kernel::test::hold_interrupts(0, 100);
    std::string bytes = text(1000);
    const DWORD left = write(h, bytes);
    kernel::test::resume_interrupts(0);
    // The count is not fixed, because the timer may fire before 100 bytes have left; 100 is the
    // upper bound set by the hold.
    EXPECT_LE(left, 100u);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    std::string arrived = peer_take();
    // The peer gets exactly the bytes that were reported. Those still in the ring at the time-out
    // must be dropped, or they would go out once the interrupts resume.
    EXPECT_EQ(arrived, bytes.substr(0, left));
    EXPECT_EQ(board()->board_counters().uart_sent, left);
}

TEST_F(Serial, WriteTimeOutsDoNotWrap) {
    boot("board uart=peer");
    // 0x80000000 x 3000 + 1 is 1 ms in 32 bits; 3000 bytes take 360 ms of interrupt stalls.
    HANDLE h = com5({MAXDWORD, 0, 0, 0x80000000u, 1});
    std::string bytes = text(3000);
    // A total wrapped to 1 ms would cut the write short, so the full count shows that the product
    // was not reduced to 32 bits.
    EXPECT_EQ(write(h, bytes), 3000u);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    EXPECT_EQ(peer_take(), bytes);
}

TEST_F(Serial, QueueSizesAreClampedToSixtyFourKilobytes) {
    boot("board uart=peer");
    HANDLE h = com5();
    ASSERT_TRUE(SetupComm(h, 1u << 20, 1u << 20));
    peer_send(text(40000));
    peer_send(text(40000, 'A'));
    // Of 80000 bytes sent, the ring keeps 65536, although 1 MiB was asked for.
    EXPECT_EQ(in_queue(h), 65536u);
    // The oldest bytes give way to new ones: 80000 - 65536 = 14464 are lost, so reading resumes at
    // offset 14464, still inside the first text.
    EXPECT_EQ(read(h, 3), text(40000).substr(80000 - 65536, 3));
}

TEST_F(Serial, WaitOnMaskEndsOnceByDataByANewMaskOrByCancel) {
    boot("board uart=peer");
    HANDLE h = com5();
    // A bit above the defined EV_ flags, so the whole mask is refused.
    DWORD mask = 0x2000;
    EXPECT_FALSE(SetCommMask(h, mask));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
    ASSERT_TRUE(GetCommMask(h, &mask));
    EXPECT_EQ(mask, (DWORD)EV_RXCHAR);
    DWORD events = 0;

    {
        SCOPED_TRACE("data");
        Pending p;
        ASSERT_FALSE(WaitCommEvent(h, &events, &p.ov));
        ASSERT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
        DWORD again = 0;
        Pending second;
        EXPECT_FALSE(WaitCommEvent(h, &again, &second.ov)); // one wait at a time
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        peer_send("x");
        // The wait returns the 4-byte event mask; the byte that caused it stays in the ring for a
        // read.
        EXPECT_EQ(result(h, p), 4u);
        EXPECT_EQ(events, (DWORD)EV_RXCHAR);
    }
    {
        SCOPED_TRACE("bytes already there");
        // The "x" from the block above has not been read, so a new wait ends at once on it.
        EXPECT_TRUE(WaitCommEvent(h, &events, nullptr));
        EXPECT_EQ(events, (DWORD)EV_RXCHAR);
        // Empties the ring, as otherwise the next waits would end at once instead of staying
        // pending.
        ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR));
    }
    {
        SCOPED_TRACE("new mask");
        Pending p;
        // A nonzero start value shows that the ended wait really stores an empty mask.
        events = 0xFFFF;
        ASSERT_FALSE(WaitCommEvent(h, &events, &p.ov));
        ASSERT_TRUE(SetCommMask(h, EV_RXCHAR | EV_TXEMPTY)); // not held up by the wait
        EXPECT_EQ(result(h, p), 4u);
        EXPECT_EQ(events, 0u);
    }
    {
        SCOPED_TRACE("cancel");
        Pending p;
        ASSERT_FALSE(WaitCommEvent(h, &events, &p.ov));
        ASSERT_TRUE(CancelIoEx(h, &p.ov));
        DWORD error = 0;
        // A cancelled wait ends as an error, in contrast to a wait ended by a new mask, which
        // succeeds with no events.
        EXPECT_EQ(result(h, p, &error), ~0u);
        EXPECT_EQ(error, (DWORD)ERROR_OPERATION_ABORTED);
        peer_send("y"); // finds no wait
    }
}

TEST_F(Serial, PurgeClearsRingsAndAbortsPendingTransfers) {
    boot("board uart=peer");
    // With all time-outs zero, the read of 4 bytes below stays pending until it is aborted.
    HANDLE h = com5({0, 0, 0, 0, 0});
    // No flag at all and a bit above the four PURGE_ flags, which take up 1, 2, 4 and 8, are both
    // refused.
    for (DWORD flags : {0u, 16u}) {
        EXPECT_FALSE(PurgeComm(h, flags));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    peer_send("old");
    ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR));
    EXPECT_EQ(in_queue(h), 0u);

    std::string buffer(4, 0);
    Pending reading;
    ASSERT_TRUE(start_read(h, buffer, reading));
    std::string big = text(2000);
    Pending writing;
    DWORD put = 0;
    ASSERT_FALSE(WriteFile(h, big.data(), (DWORD)big.size(), &put, &writing.ov));
    // The aborts end the two pending requests; PURGE_TXCLEAR also drops the bytes already in the
    // transmit ring.
    ASSERT_TRUE(PurgeComm(h, PURGE_RXABORT | PURGE_TXABORT | PURGE_TXCLEAR));
    DWORD error = 0;
    EXPECT_EQ(result(h, reading, &error), ~0u);
    EXPECT_EQ(error, (DWORD)ERROR_OPERATION_ABORTED);
    EXPECT_EQ(result(h, writing, &error), ~0u);
    EXPECT_EQ(error, (DWORD)ERROR_OPERATION_ABORTED);
    ASSERT_TRUE(kernel::test::wait_idle(0));
    std::string arrived = peer_take();
    // Some bytes may have left before the purge. Those must be an unbroken beginning of the text,
    // and the rest must not follow later.
    EXPECT_LT(arrived.size(), big.size());
    EXPECT_EQ(arrived, big.substr(0, arrived.size()));

    // Both directions take requests again.
    peer_send("new!");
    // The aborted read must not take part of these 4 bytes, or this one would wait for ever.
    EXPECT_EQ(read(h, 4), "new!");
    EXPECT_EQ(write(h, "ok"), 2u);
}

TEST_F(Serial, RatesTheCardCannotRunAreKeptAsFakeRates) {
    boot("board");
    HANDLE h = com5();
    auto rate = [&] {
        SERIAL_BAUD_RATE r{};
        Reply reply = serial(h, IOCTL_SERIAL_GET_BAUD_RATE, nullptr, 0, 4);
        std::memcpy(&r, reply.out.data(), 4);
        return r.BaudRate;
    };
    // The requested rate is remembered and reported while the divisor stays at 68. For 9600, a
    // rate the card runs, it becomes 814, about 12 times 68, just as 115200 is 12 times 9600.
    for (ULONG fake : {110u, 300u, 1200u, 2400u, 128000u, 256000u}) {
        EXPECT_TRUE(serial_in(h, IOCTL_SERIAL_SET_BAUD_RATE, SERIAL_BAUD_RATE{fake}).ok) << fake;
        EXPECT_EQ(rate(), fake);
        EXPECT_EQ(divisor_register(), 68u);
    }
    // A rate that is neither run by the card nor kept as a fake one is refused.
    Reply r = serial_in(h, IOCTL_SERIAL_SET_BAUD_RATE, SERIAL_BAUD_RATE{4800});
    EXPECT_EQ(r.error, (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(serial_in(h, IOCTL_SERIAL_SET_BAUD_RATE, SERIAL_BAUD_RATE{9600}).ok);
    EXPECT_EQ(rate(), 9600u);
    EXPECT_EQ(divisor_register(), 814u);
}

TEST_F(Serial, StandardRequestsAnswerOrRefuse) {
    boot("board uart=peer");
    HANDLE h = com5();
    peer_send("123");
    struct Case {
        const char* name;
        ULONG code;
        DWORD in_size;
        DWORD out_size;
        DWORD error;
        std::vector<uint8_t> answer;
    };
    const std::vector<uint8_t> none;
    // Each row gives the buffer sizes, the expected error and the exact answer. Byte 8 of the comm
    // status is 3 because "123" is still unread. The last two rows offer 2 of 4 input bytes and 19
    // of 20 output bytes.
    const Case cases[] = {
        {"modem status", IOCTL_SERIAL_GET_MODEMSTATUS, 0, 4, 0, {0xB0, 0, 0, 0}},
        {"line control", IOCTL_SERIAL_GET_LINE_CONTROL, 0, 3, 0, {0, 0, 8}},
        {"chars", IOCTL_SERIAL_GET_CHARS, 0, 6, 0, std::vector<uint8_t>(6)},
        {"handflow", IOCTL_SERIAL_GET_HANDFLOW, 0, 16, 0, std::vector<uint8_t>(16)},
        {"modem control", IOCTL_SERIAL_GET_MODEM_CONTROL, 0, 4, 0, {3, 0, 0, 0}},
        {"DTR and RTS", IOCTL_SERIAL_GET_DTRRTS, 0, 4, 0, {3, 0, 0, 0}},
        {"comm status", IOCTL_SERIAL_GET_COMMSTATUS, 0, 20, 0, {0, 0, 0, 0, 0, 0, 0, 0, 3, 0,
                                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"set line control", IOCTL_SERIAL_SET_LINE_CONTROL, 3, 0, 0, none},
        {"set chars", IOCTL_SERIAL_SET_CHARS, 6, 0, 0, none},
        {"set handflow", IOCTL_SERIAL_SET_HANDFLOW, 16, 0, 0, none},
        {"set modem control", IOCTL_SERIAL_SET_MODEM_CONTROL, 4, 0, 0, none},
        {"break on", IOCTL_SERIAL_SET_BREAK_ON, 0, 0, ERROR_NOT_SUPPORTED, none},
        {"break off", IOCTL_SERIAL_SET_BREAK_OFF, 0, 0, ERROR_NOT_SUPPORTED, none},
        {"immediate char", IOCTL_SERIAL_IMMEDIATE_CHAR, 1, 0, ERROR_NOT_SUPPORTED, none},
        {"xoff", IOCTL_SERIAL_SET_XOFF, 0, 0, ERROR_NOT_SUPPORTED, none},
        {"xon", IOCTL_SERIAL_SET_XON, 0, 0, ERROR_NOT_SUPPORTED, none},
        {"xoff counter", IOCTL_SERIAL_XOFF_COUNTER, 12, 0, ERROR_NOT_SUPPORTED, none},
        {"lsrmst insert", IOCTL_SERIAL_LSRMST_INSERT, 1, 0, ERROR_NOT_SUPPORTED, none},
        {"config size", IOCTL_SERIAL_CONFIG_SIZE, 0, 4, ERROR_NOT_SUPPORTED, none},
        {"stats", IOCTL_SERIAL_GET_STATS, 0, 24, ERROR_NOT_SUPPORTED, none},
        {"clear stats", IOCTL_SERIAL_CLEAR_STATS, 0, 0, ERROR_NOT_SUPPORTED, none},
        {"fifo control", IOCTL_SERIAL_SET_FIFO_CONTROL, 4, 0, ERROR_NOT_SUPPORTED, none},
        {"get commconfig", IOCTL_SERIAL_GET_COMMCONFIG, 0, 64, ERROR_INVALID_FUNCTION, none},
        {"set commconfig", IOCTL_SERIAL_SET_COMMCONFIG, 64, 0, ERROR_INVALID_FUNCTION, none},
        {"short input", IOCTL_SERIAL_SET_BAUD_RATE, 2, 0, ERROR_INSUFFICIENT_BUFFER, none},
        {"short output", IOCTL_SERIAL_GET_TIMEOUTS, 0, 19, ERROR_INSUFFICIENT_BUFFER, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Inputs are all zeros; the set requests are checked for being accepted with no output,
        // not for an effect.
        std::vector<uint8_t> in(c.in_size);
        Reply r = serial(h, c.code, in.data(), c.in_size, c.out_size);
        EXPECT_EQ(r.error, c.error);
        if (c.error)
            continue;
        EXPECT_EQ(r.bytes, c.answer.size());
        EXPECT_EQ(std::vector<uint8_t>(r.out.begin(), r.out.begin() + r.bytes), c.answer);
    }
    // Bit 0 is DTR and bit 1 is RTS, and each step builds on the one before: 3, then 2, 0, 1 and
    // 3. The first 2 also shows that the zeroed modem control request above left both lines on.
    for (auto [code, state] :
         std::initializer_list<std::pair<ULONG, ULONG>>{{IOCTL_SERIAL_CLR_DTR, 2},
                                                        {IOCTL_SERIAL_CLR_RTS, 0},
                                                        {IOCTL_SERIAL_SET_DTR, 1},
                                                        {IOCTL_SERIAL_SET_RTS, 3}}) {
        ASSERT_TRUE(serial(h, code).ok);
        EXPECT_EQ(serial(h, IOCTL_SERIAL_GET_DTRRTS, nullptr, 0, 4).word(0), state);
    }
    ASSERT_TRUE(serial(h, IOCTL_SERIAL_RESET_DEVICE).ok);
    // "123" was never read, so the empty queue is the work of the reset.
    EXPECT_EQ(in_queue(h), 0u);
}

TEST_F(Serial, PropertiesDescribeTheCardsUart) {
    boot("board");
    HANDLE h = com5();
    COMMPROP p{};
    ASSERT_TRUE(GetCommProperties(h, &p));
    EXPECT_EQ(p.wPacketLength, 64);
    EXPECT_EQ(p.wPacketVersion, 2);
    EXPECT_EQ(p.dwServiceMask, (DWORD)SP_SERIALCOMM);
    EXPECT_EQ(p.dwMaxRxQueue, 1024u);
    EXPECT_EQ(p.dwMaxBaud, (DWORD)BAUD_115200);
    EXPECT_EQ(p.dwProvSubType, (DWORD)PST_RS232);
    EXPECT_EQ(p.dwProvCapabilities, 0xC3u);
    // The rate is the one setting declared changeable, which fits the single data size, stop bit
    // and parity choice below.
    EXPECT_EQ(p.dwSettableParams, (DWORD)SP_BAUD);
    EXPECT_EQ(p.dwSettableBaud, 0x67800u);
    EXPECT_EQ(p.wSettableData, DATABITS_8);
    EXPECT_EQ(p.wSettableStopParity, STOPBITS_10 | PARITY_NONE);
    DWORD modem = 0;
    ASSERT_TRUE(GetCommModemStatus(h, &modem));
    // The same three lines as the 0xB0 of the raw modem status request: 0x10, 0x20 and 0x80.
    EXPECT_EQ(modem, (DWORD)(MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON));
}

TEST_F(Serial, BoardHandlesGetNoAnswerToSerialRequests) {
    boot("board");
    HANDLE h = open_board();
    Reply r = serial(h, IOCTL_SERIAL_GET_MODEMSTATUS, nullptr, 0, 4);
    // The request succeeds but returns no bytes, so a caller on a board handle has to look at the
    // byte count and not at success alone.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, 0u);
}

TEST_F(Serial, HeldRequestsAreCancelledOnceAtPowerDown) {
    boot("board uart=peer");
    // No time-outs, so the read and the write are not ended by a timer and the power-down is what
    // finishes them.
    HANDLE h = com5({0, 0, 0, 0, 0});
    ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
    std::string buffer(4, 0);
    Pending reading, waiting, writing;
    ASSERT_TRUE(start_read(h, buffer, reading));
    DWORD events = 0;
    ASSERT_FALSE(WaitCommEvent(h, &events, &waiting.ov));
    std::string big = text(3000);
    DWORD put = 0;
    ASSERT_FALSE(WriteFile(h, big.data(), (DWORD)big.size(), &put, &writing.ov));
    kernel::test::power_down(0);
    // Each of the three requests must end with the abort error; one left behind would run into the
    // limit in result().
    for (Pending* p : {&reading, &waiting, &writing}) {
        DWORD error = 0;
        EXPECT_EQ(result(h, *p, &error), ~0u);
        EXPECT_EQ(error, (DWORD)ERROR_OPERATION_ABORTED);
    }
    kernel::test::power_up(0);
    peer_send("back");
    // The same handle works again after power-up. Getting all 4 bytes shows that the cancelled
    // read no longer takes any.
    EXPECT_EQ(read(h, 4), "back");
    EXPECT_EQ(write(h, "again"), 5u);
}

TEST_F(Serial, HeldRequestsAreCancelledOnceAtRemoval) {
    boot("board uart=peer");
    HANDLE h = com5({0, 0, 0, 0, 0});
    ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
    std::string buffer(4, 0);
    Pending reading, waiting;
    ASSERT_TRUE(start_read(h, buffer, reading));
    DWORD events = 0;
    ASSERT_FALSE(WaitCommEvent(h, &events, &waiting.ov));
    // The handle stays open over the removal, so the driver has to end the held requests itself
    // instead of leaving them to a close.
    kernel::test::surprise_remove(0);
    DWORD error = 0;
    EXPECT_EQ(result(h, reading, &error), ~0u);
    EXPECT_EQ(error, (DWORD)ERROR_OPERATION_ABORTED);
    EXPECT_EQ(result(h, waiting, &error), ~0u);
    EXPECT_EQ(error, (DWORD)ERROR_OPERATION_ABORTED);
}

} // namespace
} // namespace velm::driver_test
