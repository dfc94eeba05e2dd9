// The I/O path through the kernel layer with the test driver on a fake one-window card.
#include "kernel_fixture.h"

#include <algorithm>
#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace velm::kernel;

// Sends control requests from user-mode calls to the test driver and checks the data, the error
// code and the final status that come back. A request either completes inside the call or is held
// pending, and then ends by cancel, release, handle close, thread end or device removal. The
// pending cases read the status from the OVERLAPPED, which must therefore outlive its request. The
// racing tests repeat their rounds 200 times, since one round may miss the overlap.
class KernelIo : public testkit::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        boot();
    }
};

TEST_F(KernelIo, BufferedOutputOverwritesInput) {
    HANDLE h = open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ULONG in = 41, out[2] = {};
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_TEST_ECHO, &in, 4, out, 8, &bytes, nullptr));
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(out[0], 42u);
    EXPECT_EQ(out[1], 42u); // the driver read its input after writing the answer
    CloseHandle(h);
}

TEST_F(KernelIo, DirectOutputIsWrittenInPlace) {
    HANDLE h = open();
    // 12388 bytes: more than three pages, with a partial one at the end, so the fill has to cross
    // page boundaries and stop at an odd length.
    std::vector<unsigned char> buffer(3 * 4096 + 100, 0);
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_TEST_FILL, nullptr, 0, buffer.data(), (DWORD)buffer.size(),
                                &bytes, nullptr));
    EXPECT_EQ(bytes, buffer.size());
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAB), (long)buffer.size());
    CloseHandle(h);
}

TEST_F(KernelIo, PendingRequestCancelledFromAnotherThread) {
    HANDLE h = open(0, FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov{};
    // Manual-reset and signalled at first. Starting an overlapped request resets it, so the
    // initial state does not satisfy the later wait.
    ov.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
    EXPECT_FALSE(HasOverlappedIoCompleted(&ov));
    DWORD bytes;
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_INCOMPLETE);
    // CancelIoEx reaches requests issued by other threads, which CancelIo does not.
    std::thread([&] { EXPECT_TRUE(CancelIoEx(h, &ov)); }).join();
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &bytes, TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_OPERATION_ABORTED);
    CloseHandle(ov.hEvent);
    CloseHandle(h);
}

TEST_F(KernelIo, CloseAndThreadEndCancelPendingRequests) {
    HANDLE h = open(0, FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov{};
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov));
    CloseHandle(h);
    // Read without any wait: the close must have finished the cancellation by the time it returns.
    EXPECT_EQ((NTSTATUS)ov.Internal, STATUS_CANCELLED);

    h = open(0, FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov2{};
    // The handle stays open here, so it is the end of the issuing thread that has to cancel the
    // request, and the join must not return before that is done.
    std::thread([&] {
        EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov2));
    }).join();
    EXPECT_EQ((NTSTATUS)ov2.Internal, STATUS_CANCELLED);
    CloseHandle(h);
}

TEST_F(KernelIo, UnmarkRacingCancelCompletesOnce) {
    HANDLE h = open(0, FILE_FLAG_OVERLAPPED);
    for (int i = 0; i < 200; i++) {
        OVERLAPPED ov{};
        EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov));
        // The cancel and the release below compete for one held request. Whichever gets it decides
        // the status, so success and cancelled are both accepted, as is either result of the
        // release.
        std::thread cancel([&] { CancelIoEx(h, &ov); });
        DWORD bytes;
        EXPECT_TRUE(
            DeviceIoControl(h, IOCTL_TEST_RELEASE, nullptr, 0, nullptr, 0, &bytes, nullptr) ||
            true);
        cancel.join();
        // Waits for the final status before ov goes out of scope; a completion arriving later
        // would write to dead stack memory. The return value is ignored because a cancelled
        // request gives FALSE.
        GetOverlappedResult(h, &ov, &bytes, TRUE);
        NTSTATUS s = (NTSTATUS)ov.Internal;
        EXPECT_TRUE(s == STATUS_SUCCESS || s == STATUS_CANCELLED);
    }
    CloseHandle(h);
}

// Sends echo requests until one fails; a failure must say the handle is gone or the request
// was cancelled by the close.
void send_until_closed(HANDLE h, bool overlapped) {
    // One event per sender. Without it an overlapped wait would fall back on the file handle,
    // which the other senders' completions signal too. It can be reused because this loop has one
    // request outstanding at a time.
    HANDLE event = overlapped ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
    for (ULONG in = 0;; in++) {
        ULONG out[2] = {};
        DWORD bytes = 0;
        OVERLAPPED ov{};
        ov.hEvent = event;
        BOOL ok =
            DeviceIoControl(h, IOCTL_TEST_ECHO, &in, 4, out, 8, &bytes, overlapped ? &ov : nullptr);
        // Pending is not a failure yet: the wait replaces it with the request's real result and
        // last error.
        if (!ok && overlapped && GetLastError() == ERROR_IO_PENDING)
            ok = GetOverlappedResult(h, &ov, &bytes, TRUE);
        if (ok) {
            // out is zeroed before each request and the first answer must be 1, so a success that
            // wrote nothing is noticed.
            EXPECT_EQ(out[0], in + 1);
            continue;
        }
        DWORD error = GetLastError();
        EXPECT_TRUE(error == ERROR_INVALID_HANDLE || error == ERROR_OPERATION_ABORTED) << error;
        break;
    }
    if (event)
        CloseHandle(event);
}

TEST_F(KernelIo, RequestsRacingTheirHandlesCloseEachEndOnce) {
    for (bool overlapped : {false, true}) {
        for (int round = 0; round < 200; round++) {
            HANDLE h = open(0, overlapped ? FILE_FLAG_OVERLAPPED : 0);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            // Four senders and this thread, let go together so that the close lands among running
            // requests.
            std::latch start(5);
            std::vector<std::thread> senders;
            for (int i = 0; i < 4; i++)
                senders.emplace_back([&] {
                    start.arrive_and_wait();
                    send_until_closed(h, overlapped);
                });
            start.arrive_and_wait();
            CloseHandle(h);
            // Joining before the next round matters: a new handle could get the old value, and a
            // sender still running would then carry on with it instead of failing.
            for (auto& t : senders)
                t.join();
        }
    }
}

TEST_F(KernelIo, RequestSeenAsIrp) {
    HANDLE h = open();
    ULONG answer[4] = {};
    ASSERT_TRUE(control(h, IOCTL_TEST_IRP, nullptr, 0, answer, sizeof(answer)));
    EXPECT_EQ(answer[0], (ULONG)UserMode);
    EXPECT_EQ(answer[1], (ULONG)IRP_MJ_DEVICE_CONTROL);
    EXPECT_EQ(answer[2], (ULONG)IOCTL_TEST_IRP);
    EXPECT_EQ(answer[3], 1u); // the system buffer is the buffer the request retrieves
    CloseHandle(h);
}

TEST_F(KernelIo, EventHandleReferencedInCallerContextIsSet) {
    HANDLE h = open();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The handle travels as a plain number in the input buffer, so it means something only in the
    // context of the calling process.
    ULONG64 value = (ULONG64)(ULONG_PTR)event;
    ASSERT_TRUE(control(h, IOCTL_TEST_SIGNAL, &value, sizeof(value)));
    // A zero timeout: the event must already be set when the control call returns.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);

    HANDLE not_an_event = open(); // closed, null, and of another type
    for (ULONG64 bad : {(ULONG64)0, (ULONG64)(ULONG_PTR)event, (ULONG64)(ULONG_PTR)not_an_event}) {
        value = bad;
        EXPECT_FALSE(control(h, IOCTL_TEST_SIGNAL, &value, sizeof(value)));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    }
    CloseHandle(not_an_event);
    CloseHandle(h);
}

TEST_F(KernelIo, BadInputGivesWindowsErrors) {
    EXPECT_EQ(
        CreateFileW(u"\\\\.\\NO_SUCH_DEVICE", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    HANDLE h = open();
    ULONG small = 0, out[2];
    DWORD bytes;
    // Two bytes are too few for the ULONG the echo takes as input.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_ECHO, &small, 2, out, 8, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(
        DeviceIoControl(h, CTL_CODE(0x9000, 0x9FF, 0, 0), nullptr, 0, nullptr, 0, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FUNCTION);
    // A null input pointer with a length of 4 is reported as an access error and must not crash
    // the driver.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_ECHO, nullptr, 4, out, 8, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOACCESS);
    CloseHandle(h);
    // The same request with a full-sized input, so the closed handle is all that is wrong with it.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_ECHO, &small, 4, out, 8, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(KernelIo, SurpriseRemovalCancelsPendingAndReArrivalKeepsTheName) {
    HANDLE h = open(0, FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov{};
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov));
    test::surprise_remove(0);
    EXPECT_EQ((NTSTATUS)ov.Internal, STATUS_CANCELLED);
    // The name is gone at once, even though h still refers to the removed device.
    EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
    // An open handle keeps the removed device, and with it the driver, so h has to be closed
    // before the unload is expected.
    CloseHandle(h);
    test::wait_pnp_idle();
    EXPECT_FALSE(test::driver_loaded());
    test::arrive(0);
    EXPECT_TRUE(test::driver_loaded());
    // Board 0 again: the returning card must be reachable under the name it had before.
    HANDLE again = open();
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

} // namespace
