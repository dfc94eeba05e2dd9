// The order of the driver's callbacks and of the card's power when a device powers down and up,
// is removed and arrives again; what happens to requests and interrupts meanwhile.
#include "kernel_fixture.h"

namespace {

using namespace velm::kernel;
using Events = std::vector<std::string>;

class Power : public testkit::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        boot();
    }
};

TEST_F(Power, DownAndUpInOrderWithHeldRequestSuspendedAndResumed) {
    HANDLE h = open(0, FILE_FLAG_OVERLAPPED);
    OVERLAPPED held;
    hold(h, &held);
    clear_events();

    test::power_down(0);
    EXPECT_EQ(events(), (Events{"IoStop suspend", "InterruptDisable", "D0Exit", "card off"}));
    EXPECT_FALSE(HasOverlappedIoCompleted(&held)) << "a suspended request stays with the driver";

    // While down: a new request waits in its queue and an interrupt is not serviced.
    OVERLAPPED echo{};
    ULONG in = 7, out[2] = {};
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_ECHO, &in, 4, out, 8, nullptr, &echo));
    card().raise();
    ASSERT_TRUE(test::wait_idle(0));
    EXPECT_FALSE(HasOverlappedIoCompleted(&echo));
    clear_events();

    test::power_up(0);
    EXPECT_EQ(events(), (Events{"card on", "D0Entry", "InterruptEnable", "IoResume"}));
    DWORD bytes = 0;
    EXPECT_TRUE(GetOverlappedResult(h, &echo, &bytes, TRUE));
    EXPECT_EQ(out[0], 8u);
    ASSERT_TRUE(test::wait_idle(0));
    EXPECT_EQ(stats(h).isrs, 1);

    HANDLE sync = open();
    EXPECT_TRUE(control(sync, IOCTL_TEST_RELEASE));
    EXPECT_TRUE(GetOverlappedResult(h, &held, &bytes, TRUE));
    CloseHandle(sync);
    CloseHandle(h);
}

TEST_F(Power, SurpriseRemovalThenArrivalInOrder) {
    HANDLE h = open(0, FILE_FLAG_OVERLAPPED);
    OVERLAPPED held;
    hold(h, &held);
    clear_events();

    test::surprise_remove(0);
    EXPECT_EQ(events(), (Events{"SurpriseRemoval", "IoStop purge", "InterruptDisable", "D0Exit",
                                "ReleaseHardware"}));
    EXPECT_EQ((NTSTATUS)held.Internal, STATUS_CANCELLED);
    CloseHandle(h);
    test::wait_pnp_idle();
    clear_events();

    test::arrive(0);
    EXPECT_EQ(events(), (Events{"card on", "PrepareHardware", "D0Entry", "InterruptEnable"}));
    EXPECT_TRUE(test::device_started(0));
}

} // namespace
