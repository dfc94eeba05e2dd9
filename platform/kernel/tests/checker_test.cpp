// The request checker reports the driver's faults, once each, and the system goes on.
#include "kernel_fixture.h"

#include <semaphore>
#include <thread>

namespace {

using namespace velm::kernel;
using Kinds = std::vector<test::ReportKind>;

// Boots in SetUp, so each test starts with a running device and needs no boot of its own.
class Checker : public testkit::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        boot();
    }
};

TEST_F(Checker, FaultsInsideOneRequest) {
    struct Case {
        const char* what;
        DWORD code;
        test::ReportKind kind;
    } cases[] = {
        {"completed twice", IOCTL_TEST_COMPLETE_TWICE, test::ReportKind::DoubleCompletion},
        {"wait at DISPATCH_LEVEL", IOCTL_TEST_WAIT_AT_DISPATCH, test::ReportKind::IrqlViolation},
        {"register past the window", IOCTL_TEST_READ_OUTSIDE,
         test::ReportKind::RegisterOutsideWindow},
    };
    HANDLE h = open();
    // All cases share one handle, so each also shows that the device still serves requests after
    // the fault before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // take_reports leaves the reports in place, so without this the next case would also see
        // the kind from the previous one.
        test::clear_reports();
        ULONG64 out = 0;
        EXPECT_TRUE(control(h, c.code, nullptr, 0, &out, sizeof(out)));
        EXPECT_EQ(take_reports(), Kinds{c.kind});
        if (c.code == IOCTL_TEST_READ_OUTSIDE) {
            EXPECT_EQ(out, ~0ull) << "a read outside every window reads all ones";
        }
    }
    ULONG in = 1, echo[2];
    EXPECT_TRUE(control(h, IOCTL_TEST_ECHO, &in, 4, echo, 8)) << "the device still works";
    CloseHandle(h);
}

TEST_F(Checker, RequestPendingAtClose) {
    HANDLE h = open(0, FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov{};
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_STUCK, nullptr, 0, nullptr, 0, nullptr, &ov));
    CloseHandle(h); // the driver ends the request only in its close callback
    // The close has returned, so the driver's close callback has already ended the request and its
    // final status is in ov.
    EXPECT_EQ(take_reports(), Kinds{test::ReportKind::PendingAtClose});
    EXPECT_EQ((NTSTATUS)ov.Internal, STATUS_CANCELLED);
}

TEST_F(Checker, RequestPendingAtRemoval) {
    HANDLE h = open(0, FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov{};
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_STUCK, nullptr, 0, nullptr, 0, nullptr, &ov));
    test::surprise_remove(0);
    EXPECT_EQ(take_reports(), Kinds{test::ReportKind::PendingAtRemoval});
    CloseHandle(h);
    // The same request is reported at both stages. The list still contains the removal report read
    // above, so only the second entry is new.
    EXPECT_EQ(take_reports(),
              (Kinds{test::ReportKind::PendingAtRemoval, test::ReportKind::PendingAtClose}));
    test::wait_pnp_idle();
    EXPECT_FALSE(test::driver_loaded()) << "the device went with its last handle";
}

// A request still on its caller's thread when the device goes is judged once the driver has
// either queued it (the queue, purged, refuses it) or kept it.
TEST_F(Checker, RemovalWhileARequestIsOnItsCallersThread) {
    struct Case {
        const char* what;
        ULONG64 keep;
        Kinds at_step_end;
        NTSTATUS status;
    } cases[] = {
        {"queued", 0, {}, STATUS_INVALID_DEVICE_STATE},
        {"kept", 1, {test::ReportKind::PendingAtRemoval}, STATUS_CANCELLED},
    };
    // The third input value tells the driver what to do after the wait: 0 queues the request, 1
    // keeps it. Only the kept one earns a report; the queued one ends with the queue's refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::clear_reports();
        HANDLE h = open(0, FILE_FLAG_OVERLAPPED);
        HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ULONG64 in[3] = {(ULONG64)(ULONG_PTR)entered, (ULONG64)(ULONG_PTR)go, c.keep};
        OVERLAPPED ov{};
        // The caller outlives the close: a thread's end would cancel and await its requests.
        std::binary_semaphore submitted(0), closed(0);
        std::thread caller([&] {
            DeviceIoControl(h, IOCTL_TEST_HOLD_IN_CALLER, in, sizeof(in), nullptr, 0, nullptr, &ov);
            submitted.release();
            closed.acquire();
        });
        // Once this event is set, the driver is inside the request on the caller's thread and
        // waits for go, so the removal is certain to fall within that step.
        ASSERT_EQ(WaitForSingleObject(entered, INFINITE), WAIT_OBJECT_0);
        test::surprise_remove(0);
        EXPECT_EQ(take_reports(), Kinds{}) << "the driver still has the request in hand";
        SetEvent(go);
        // Waits for DeviceIoControl to return, which puts the end of the step, and any report it
        // makes, before the check.
        submitted.acquire();
        EXPECT_EQ(take_reports(), c.at_step_end);
        CloseHandle(h);
        // Released only after the close, so in the kept case it is the close, not the end of the
        // thread, that cancels the request.
        closed.release();
        caller.join();
        EXPECT_EQ((NTSTATUS)ov.Internal, c.status);
        CloseHandle(entered);
        CloseHandle(go);
        test::wait_pnp_idle();
        // Brings the board back, since the next case opens device 0 again. The idle wait before it
        // lets the removal finish first.
        test::arrive(0);
        ASSERT_TRUE(test::device_started(0));
    }
}

} // namespace
