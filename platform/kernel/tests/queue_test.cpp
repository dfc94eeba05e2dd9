// A sequential queue delivers one request at a time, in arrival order, the next only after the
// previous one completed.
#include "kernel_fixture.h"

#include <vector>

namespace {

using namespace velm::kernel;

// Sends sequential requests on one overlapped handle and steers the driver through a second one.
// The driver keeps the delivered request until IOCTL_TEST_SEQ_NEXT completes it, so the test
// decides when the queue may hand over the next. The driver's statistics show how many requests it
// has seen and with which values.
class SequentialQueue : public testkit::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        boot();
    }
};

TEST_F(SequentialQueue, DeliversOneAtATimeInArrivalOrder) {
    HANDLE async = open(0, FILE_FLAG_OVERLAPPED);
    HANDLE control_handle = open();
    // The values are not in numeric order, so the log can match only if the requests kept their
    // arrival order.
    const ULONG values[] = {30, 10, 20, 50};
    constexpr size_t n = std::size(values);
    OVERLAPPED ov[n] = {};
    ULONG positions[n] = {};
    for (size_t i = 0; i < n; i++) {
        ov[i].hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        EXPECT_FALSE(DeviceIoControl(async, IOCTL_TEST_SEQ, const_cast<ULONG*>(&values[i]), 4,
                                     &positions[i], 4, nullptr, &ov[i]));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
    }
    for (size_t i = 0; i < n; i++) {
        TEST_STATS s = stats(control_handle);
        ASSERT_EQ(s.seq_count, (LONG)i + 1) << "one request in the driver at a time";
        EXPECT_EQ(s.seq_log[i], (LONG)values[i]);
        // Neither the request now in the driver nor those queued behind it may have completed yet.
        for (size_t later = i; later < n; later++)
            EXPECT_FALSE(HasOverlappedIoCompleted(&ov[later]));
        ASSERT_TRUE(control(control_handle, IOCTL_TEST_SEQ_NEXT));
        DWORD bytes = 0;
        ASSERT_TRUE(GetOverlappedResult(async, &ov[i], &bytes, TRUE));
        EXPECT_EQ(bytes, 4u);
        // The driver answers with its count minus one: the third request finds a count of 3 and
        // gets 2.
        EXPECT_EQ(positions[i], (ULONG)i);
    }
    EXPECT_EQ(stats(control_handle).device_overlaps, 0);
    for (auto& o : ov)
        CloseHandle(o.hEvent);
    CloseHandle(control_handle);
    CloseHandle(async);
}

TEST_F(SequentialQueue, CancelledWhileQueuedNeverReachesTheDriver) {
    HANDLE async = open(0, FILE_FLAG_OVERLAPPED);
    HANDLE control_handle = open();
    ULONG first = 1, second = 2, third = 3, out[3];
    OVERLAPPED ov[3] = {};
    DeviceIoControl(async, IOCTL_TEST_SEQ, &first, 4, &out[0], 4, nullptr, &ov[0]);
    DeviceIoControl(async, IOCTL_TEST_SEQ, &second, 4, &out[1], 4, nullptr, &ov[1]);
    DeviceIoControl(async, IOCTL_TEST_SEQ, &third, 4, &out[2], 4, nullptr, &ov[2]);
    // The first request is still with the driver, so the second is waiting in the queue when it is
    // cancelled.
    ASSERT_TRUE(CancelIoEx(async, &ov[1]));
    DWORD bytes;
    EXPECT_FALSE(GetOverlappedResult(async, &ov[1], &bytes, TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_OPERATION_ABORTED);
    ASSERT_TRUE(control(control_handle, IOCTL_TEST_SEQ_NEXT));
    EXPECT_TRUE(GetOverlappedResult(async, &ov[0], &bytes, TRUE));
    TEST_STATS s = stats(control_handle);
    ASSERT_EQ(s.seq_count, 2);
    EXPECT_EQ(s.seq_log[1], 3); // the cancelled one was skipped
    ASSERT_TRUE(control(control_handle, IOCTL_TEST_SEQ_NEXT));
    EXPECT_TRUE(GetOverlappedResult(async, &ov[2], &bytes, TRUE));
    CloseHandle(control_handle);
    CloseHandle(async);
}

} // namespace
