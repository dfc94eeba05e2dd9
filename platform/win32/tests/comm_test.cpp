// The comm functions on a COM handle: each sends its standard serial request with the right
// buffers, and turns the answers into the Win32 records and errors. A fake device stands in for
// the kernel layer and records every request.
#include <windows.h>

#include "velm/win32/devio.h"

#include "../../kernel/include/ntddser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace {

using velm::win32::DeviceIoCompletion;
using velm::win32::DeviceIoRequest;

// Keeps a copy of the input, because the caller's buffer may be gone by the time a test looks at
// it. For output only the requested size is kept.
struct Sent {
    ULONG code;
    std::vector<uint8_t> input;
    ULONG output_length;
};

// The default is success with no output, which is enough for requests whose answer a test does not
// care about.
struct Answer {
    NTSTATUS status = 0;
    std::vector<uint8_t> output;
    bool pending = false; // completed later by complete_pending()
};

// Takes the raw bytes of the object, so comparing against them checks the layout as well as the
// values.
template <class T> std::vector<uint8_t> bytes_of(const T& value) {
    std::vector<uint8_t> b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

class FakeSerialDevice final : public velm::win32::DeviceIoProvider {
public:
    NTSTATUS open(std::u16string_view path, DWORD, DWORD, uint64_t* file) override {
        // Only this port exists, so opening it also shows that the path reaches the provider
        // unchanged.
        if (path != u"\\\\.\\COM9")
            return (NTSTATUS)0xC0000034; // STATUS_OBJECT_NAME_NOT_FOUND
        *file = 1;
        return 0;
    }
    void close(uint64_t) override {}
    // Records the request first, so refused and pending ones show up in `sent` too. The answer is
    // then looked up by control code alone, which means repeated requests with one code get the
    // same answer.
    NTSTATUS submit(uint64_t, uint64_t, const DeviceIoRequest& request,
                    DeviceIoCompletion* completion) override {
        std::lock_guard guard(lock_);
        auto* in = static_cast<const uint8_t*>(request.input);
        sent.push_back({request.code, std::vector<uint8_t>(in, in + request.input_length),
                        request.output_length});
        // Tests with count() first, because operator[] would add an empty entry for each code that
        // has no answer.
        Answer a = answers.count(request.code) ? answers[request.code] : Answer{};
        if (a.pending) {
            // Keeps the request with its output pointer, so the caller's buffer must stay alive
            // until complete_pending() writes to it. There is one slot: a second pending request
            // would replace the first.
            pending_ = {request, completion};
            return 0x103; // STATUS_PENDING
        }
        // Completes before submit returns, and a failure is reported both through the completion
        // and as the returned status.
        finish(request, completion, a);
        return a.status;
    }
    void cancel(uint64_t, uint64_t) override {}
    std::vector<velm::win32::DeviceInterfaceEntry> interfaces(const GUID&, bool) override {
        return {};
    }

    // Valid only after a request was left pending, since the stored completion pointer starts out
    // null.
    void complete_pending(const Answer& a) {
        std::lock_guard guard(lock_);
        finish(pending_.first, pending_.second, a);
    }

    std::map<ULONG, Answer> answers;
    std::vector<Sent> sent;

private:
    static void finish(const DeviceIoRequest& request, DeviceIoCompletion* completion,
                       const Answer& a) {
        // Cuts the answer to the caller's buffer: 20 prepared bytes for a 4-byte buffer copy and
        // report 4. Negative status values are failures, which copy nothing and report 0 bytes.
        size_t n = std::min<size_t>(a.output.size(), request.output_length);
        if (a.status >= 0 && n)
            std::memcpy(request.output, a.output.data(), n);
        completion->completed(a.status, a.status >= 0 ? n : 0);
    }

    std::mutex lock_;
    std::pair<DeviceIoRequest, DeviceIoCompletion*> pending_{};
};

class Comm : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before CreateFileW, which needs the provider to open the port.
        velm::win32::register_device_provider(&device_);
        // Opened for overlapped use, so that WaitCommEvent can be left pending.
        port_ = CreateFileW(u"\\\\.\\COM9", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(port_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        // The handle is closed while the device is still registered, and the device itself
        // outlives both steps as a fixture member.
        CloseHandle(port_);
        velm::win32::register_device_provider(nullptr);
    }
    // Reduces the record to the codes in the order sent, so comparing them checks order and count
    // together.
    std::vector<ULONG> codes() const {
        std::vector<ULONG> c;
        for (auto& s : device_.sent)
            c.push_back(s.code);
        return c;
    }

    FakeSerialDevice device_;
    HANDLE port_ = INVALID_HANDLE_VALUE;
};

TEST_F(Comm, GetCommStateBuildsTheBlockFromFourRequests) {
    device_.answers[IOCTL_SERIAL_GET_BAUD_RATE].output = bytes_of(SERIAL_BAUD_RATE{57600});
    device_.answers[IOCTL_SERIAL_GET_LINE_CONTROL].output =
        bytes_of(SERIAL_LINE_CONTROL{STOP_BITS_2, EVEN_PARITY, 7});
    // Each character has its own value, so a mix-up between fields shows: 26 must come back as the
    // end character, 3 as the event character, 17 and 19 as XON and XOFF.
    device_.answers[IOCTL_SERIAL_GET_CHARS].output = bytes_of(SERIAL_CHARS{26, 1, 2, 3, 17, 19});
    device_.answers[IOCTL_SERIAL_GET_HANDFLOW].output = bytes_of(SERIAL_HANDFLOW{
        SERIAL_DTR_HANDSHAKE | SERIAL_CTS_HANDSHAKE,
        SERIAL_TRANSMIT_TOGGLE | SERIAL_AUTO_TRANSMIT | SERIAL_XOFF_CONTINUE, 100, 200});
    DCB dcb;
    // Filled with garbage, so a field that GetCommState fails to write does not pass for a zero it
    // set.
    std::memset(&dcb, 0xAB, sizeof(dcb));
    ASSERT_TRUE(GetCommState(port_, &dcb));
    EXPECT_EQ(codes(),
              (std::vector<ULONG>{IOCTL_SERIAL_GET_BAUD_RATE, IOCTL_SERIAL_GET_LINE_CONTROL,
                                  IOCTL_SERIAL_GET_CHARS, IOCTL_SERIAL_GET_HANDFLOW}));
    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.BaudRate, 57600u);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fDtrControl, (DWORD)DTR_CONTROL_HANDSHAKE);
    // The toggle mode sets both RTS bits, so reading just one of them would give a different mode.
    EXPECT_EQ(dcb.fRtsControl, (DWORD)RTS_CONTROL_TOGGLE);
    EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    // The automatic XON/XOFF flags are separate for each direction: only transmit was set, so
    // fOutX is 1 and fInX stays 0.
    EXPECT_EQ(dcb.fOutX, 1u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fTXContinueOnXoff, 1u);
    EXPECT_EQ(dcb.XonLim, 100);
    EXPECT_EQ(dcb.XoffLim, 200);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    EXPECT_EQ(dcb.EofChar, 26);
    EXPECT_EQ(dcb.XonChar, 17);
    EXPECT_EQ(dcb.XoffChar, 19);
    EXPECT_EQ(dcb.EvtChar, 3);
}

TEST_F(Comm, GetCommStateFailsWithTheFirstFailingRequest) {
    device_.answers[IOCTL_SERIAL_GET_LINE_CONTROL].status = (NTSTATUS)0xC00000BB;
    DCB dcb{};
    EXPECT_FALSE(GetCommState(port_, &dcb));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    // The baud rate request succeeds and the line control request fails, so two are recorded and
    // the characters and handshake are never asked for.
    EXPECT_EQ(codes().size(), 2u);
}

TEST_F(Comm, SetCommStateSendsEachPartThenTheLines) {
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fOutxCtsFlow = 1;
    ASSERT_TRUE(SetCommState(port_, &dcb));
    // The last two requests follow from the control modes: DTR enabled is sent as a set, RTS
    // disabled as a clear. They come after the handshake settings.
    EXPECT_EQ(codes(),
              (std::vector<ULONG>{IOCTL_SERIAL_SET_BAUD_RATE, IOCTL_SERIAL_SET_LINE_CONTROL,
                                  IOCTL_SERIAL_SET_CHARS, IOCTL_SERIAL_SET_HANDFLOW,
                                  IOCTL_SERIAL_SET_DTR, IOCTL_SERIAL_CLR_RTS}));
    EXPECT_EQ(device_.sent[0].input, bytes_of(SERIAL_BAUD_RATE{9600}));
    EXPECT_EQ(device_.sent[1].input, bytes_of(SERIAL_LINE_CONTROL{STOP_BIT_1, NO_PARITY, 8}));
    SERIAL_HANDFLOW flow;
    // The size must be right before the copy, so this check ends the test instead of reading past
    // the recorded bytes.
    ASSERT_EQ(device_.sent[3].input.size(), sizeof(flow));
    std::memcpy(&flow, device_.sent[3].input.data(), sizeof(flow));
    EXPECT_EQ(flow.ControlHandShake, (ULONG)(SERIAL_DTR_CONTROL | SERIAL_CTS_HANDSHAKE));
    // Disabled RTS is the mode with both mask bits clear.
    EXPECT_EQ(flow.FlowReplace & SERIAL_RTS_MASK, 0u);
}

TEST_F(Comm, SetCommStateStopsAtARefusedBaudRate) {
    device_.answers[IOCTL_SERIAL_SET_BAUD_RATE].status = (NTSTATUS)0xC000000D;
    DCB dcb{};
    dcb.BaudRate = 4800;
    EXPECT_FALSE(SetCommState(port_, &dcb));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // A single code shows that nothing else was sent after the refusal, so the other settings of
    // the device stay as they were.
    EXPECT_EQ(codes(), std::vector<ULONG>{IOCTL_SERIAL_SET_BAUD_RATE});
}

// Functions that send one request: its code, its input, and the size of the output it takes.
TEST_F(Comm, EachFunctionSendsItsRequest) {
    COMMTIMEOUTS timeouts{1, 2, 3, 4, 5};
    DWORD value = 0;
    COMMPROP prop{};
    // One row of the table: the call to make and the request it should produce. The calls capture
    // the locals above by reference, so those must outlive the loop.
    struct Case {
        const char* name;
        std::function<BOOL()> call;
        ULONG code;
        std::vector<uint8_t> input;
        ULONG output_length;
    };
    // Expected inputs are built here, before any call runs. They use the serial driver's own
    // constants while the calls use the Win32 ones, so each row also checks the translation
    // between the two. Calls that only set something expect an output size of 0.
    const Case cases[] = {
        {"SetCommTimeouts", [&] { return SetCommTimeouts(port_, &timeouts); },
         IOCTL_SERIAL_SET_TIMEOUTS, bytes_of(timeouts), 0},
        {"GetCommTimeouts",
         [&] { return GetCommTimeouts(port_, &timeouts); },
         IOCTL_SERIAL_GET_TIMEOUTS,
         {},
         20},
        {"SetupComm", [&] { return SetupComm(port_, 4096, 8192); }, IOCTL_SERIAL_SET_QUEUE_SIZE,
         bytes_of(SERIAL_QUEUE_SIZE{4096, 8192}), 0},
        {"SetCommMask", [&] { return SetCommMask(port_, EV_RXCHAR | EV_TXEMPTY); },
         IOCTL_SERIAL_SET_WAIT_MASK, bytes_of((ULONG)(SERIAL_EV_RXCHAR | SERIAL_EV_TXEMPTY)), 0},
        {"GetCommMask",
         [&] { return GetCommMask(port_, &value); },
         IOCTL_SERIAL_GET_WAIT_MASK,
         {},
         4},
        {"PurgeComm", [&] { return PurgeComm(port_, PURGE_RXCLEAR | PURGE_TXABORT); },
         IOCTL_SERIAL_PURGE, bytes_of((ULONG)(SERIAL_PURGE_RXCLEAR | SERIAL_PURGE_TXABORT)), 0},
        {"GetCommModemStatus",
         [&] { return GetCommModemStatus(port_, &value); },
         IOCTL_SERIAL_GET_MODEMSTATUS,
         {},
         4},
        {"GetCommProperties",
         [&] { return GetCommProperties(port_, &prop); },
         IOCTL_SERIAL_GET_PROPERTIES,
         {},
         64},
        {"SETXOFF",
         [&] { return EscapeCommFunction(port_, SETXOFF); },
         IOCTL_SERIAL_SET_XOFF,
         {},
         0},
        {"SETXON", [&] { return EscapeCommFunction(port_, SETXON); }, IOCTL_SERIAL_SET_XON, {}, 0},
        {"SETRTS", [&] { return EscapeCommFunction(port_, SETRTS); }, IOCTL_SERIAL_SET_RTS, {}, 0},
        {"CLRRTS", [&] { return EscapeCommFunction(port_, CLRRTS); }, IOCTL_SERIAL_CLR_RTS, {}, 0},
        {"SETDTR", [&] { return EscapeCommFunction(port_, SETDTR); }, IOCTL_SERIAL_SET_DTR, {}, 0},
        {"CLRDTR", [&] { return EscapeCommFunction(port_, CLRDTR); }, IOCTL_SERIAL_CLR_DTR, {}, 0},
        {"RESETDEV",
         [&] { return EscapeCommFunction(port_, RESETDEV); },
         IOCTL_SERIAL_RESET_DEVICE,
         {},
         0},
        {"SETBREAK",
         [&] { return EscapeCommFunction(port_, SETBREAK); },
         IOCTL_SERIAL_SET_BREAK_ON,
         {},
         0},
        {"CLRBREAK",
         [&] { return EscapeCommFunction(port_, CLRBREAK); },
         IOCTL_SERIAL_SET_BREAK_OFF,
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so the count of one below refers to this call alone.
        device_.sent.clear();
        EXPECT_TRUE(c.call());
        // Stops the test when the count is wrong, since the checks below read the first entry.
        ASSERT_EQ(device_.sent.size(), 1u);
        EXPECT_EQ(device_.sent[0].code, c.code);
        EXPECT_EQ(device_.sent[0].input, c.input);
        EXPECT_EQ(device_.sent[0].output_length, c.output_length);
    }
}

TEST_F(Comm, AnswersComeBackIntoTheRecords) {
    // Descending values tell the five members apart: the first, 9, is the read interval and the
    // last, 5, is the constant for writes.
    device_.answers[IOCTL_SERIAL_GET_TIMEOUTS].output = bytes_of(SERIAL_TIMEOUTS{9, 8, 7, 6, 5});
    device_.answers[IOCTL_SERIAL_GET_MODEMSTATUS].output =
        bytes_of((ULONG)(SERIAL_MSR_CTS | SERIAL_MSR_DCD));
    SERIAL_COMMPROP serialProp{};
    serialProp.PacketLength = 64;
    serialProp.MaxBaud = SERIAL_BAUD_115200;
    serialProp.SettableBaud = SERIAL_BAUD_9600 | SERIAL_BAUD_115200;
    device_.answers[IOCTL_SERIAL_GET_PROPERTIES].output = bytes_of(serialProp);
    COMMTIMEOUTS timeouts{};
    ASSERT_TRUE(GetCommTimeouts(port_, &timeouts));
    EXPECT_EQ(timeouts.ReadIntervalTimeout, 9u);
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 5u);
    DWORD modem = 0;
    ASSERT_TRUE(GetCommModemStatus(port_, &modem));
    // The driver's DCD bit comes back under its Win32 name, RLSD.
    EXPECT_EQ(modem, (DWORD)(MS_CTS_ON | MS_RLSD_ON));
    COMMPROP prop{};
    ASSERT_TRUE(GetCommProperties(port_, &prop));
    EXPECT_EQ(prop.wPacketLength, 64);
    EXPECT_EQ(prop.dwMaxBaud, (DWORD)BAUD_115200);
    EXPECT_EQ(prop.dwSettableBaud, (DWORD)(BAUD_9600 | BAUD_115200));
}

TEST_F(Comm, ClearCommErrorMapsErrorsAndQueueCounts) {
    SERIAL_STATUS status{};
    // Three different errors at once show that the bits are mapped one by one and combined, not
    // reduced to the first.
    status.Errors = SERIAL_ERROR_QUEUEOVERRUN | SERIAL_ERROR_FRAMING | SERIAL_ERROR_BREAK;
    status.HoldReasons = SERIAL_TX_WAITING_FOR_CTS;
    status.AmountInInQueue = 12;
    status.AmountInOutQueue = 3;
    device_.answers[IOCTL_SERIAL_GET_COMMSTATUS].output = bytes_of(status);
    DWORD errors = 0;
    COMSTAT stat{};
    ASSERT_TRUE(ClearCommError(port_, &errors, &stat));
    EXPECT_EQ(errors, (DWORD)(CE_RXOVER | CE_FRAME | CE_BREAK));
    EXPECT_EQ(stat.cbInQue, 12u);
    EXPECT_EQ(stat.cbOutQue, 3u);
    EXPECT_EQ(stat.fCtsHold, 1u);
    // Both results are optional; the call still succeeds when the caller wants neither.
    EXPECT_TRUE(ClearCommError(port_, nullptr, nullptr));
}

TEST_F(Comm, EscapeCommFunctionRefusesUnknownFunctions) {
    // 0 and 10 lie just outside the valid function numbers 1 to 9, and the last value is the
    // largest a DWORD can hold.
    for (DWORD f : {0u, 10u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(EscapeCommFunction(port_, f));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    // The refusal happens before the device is asked, so no request is recorded.
    EXPECT_TRUE(device_.sent.empty());
}

TEST_F(Comm, WaitCommEventEndsLaterWithTheEvents) {
    device_.answers[IOCTL_SERIAL_WAIT_ON_MASK].pending = true;
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Starts with many bits set, so the final check shows that the whole value was replaced and
    // not merged.
    DWORD events = 0xFFFF;
    EXPECT_FALSE(WaitCommEvent(port_, &events, &ov));
    // FALSE with this error means the wait has started, not failed. From here `events` and `ov`
    // must stay alive, because the completion writes to them.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
    ASSERT_EQ(device_.sent.size(), 1u);
    EXPECT_EQ(device_.sent[0].code, (ULONG)IOCTL_SERIAL_WAIT_ON_MASK);
    EXPECT_EQ(device_.sent[0].output_length, 4u);
    // Plays the part of a character arriving: the 4-byte mask is copied to the waiting buffer and
    // the operation is completed.
    device_.complete_pending({0, bytes_of((ULONG)SERIAL_EV_RXCHAR), false});
    DWORD bytes = 0;
    // Told to wait, but the completion has already run, so it returns at once with the 4 bytes of
    // the mask.
    ASSERT_TRUE(GetOverlappedResult(port_, &ov, &bytes, TRUE));
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(events, (DWORD)EV_RXCHAR);
    CloseHandle(ov.hEvent);
}

TEST_F(Comm, WaitCommEventWithoutOverlappedWaitsForTheEnd) {
    // This answer is not pending, so the fake completes it inside submit, and the call can return
    // TRUE with the events filled in.
    device_.answers[IOCTL_SERIAL_WAIT_ON_MASK].output = bytes_of((ULONG)SERIAL_EV_EVENT2);
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(port_, &events, nullptr));
    EXPECT_EQ(events, (DWORD)EV_EVENT2);
}

} // namespace
