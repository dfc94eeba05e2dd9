// Tests of libORVSDI.so on a simulated machine: the fixture, a grabber handle that is released
// at scope end, and the waits on the instance's hot-plug records.
#pragma once

#include "sdk_library.h"
#include "sim_machine_fixture.h"

#include <memory>

class SdkTest : public SimMachineTest {
protected:
    void SetUp() override {
        SimMachineTest::SetUp();
        ASSERT_NE(sdk().module, nullptr);
    }

    struct GrabberDone {
        void operator()(void* grabber) const { sdk().ORVSDI_Done(grabber); }
    };
    using Grabber = std::unique_ptr<void, GrabberDone>;

    // Waits until the instances handled n removals (arrivals) of their own board in all.
    bool removals_handled(size_t n) { return debugger_.wait_count(u"DeviceRemoved Leave", n); }
    bool arrivals_handled(size_t n) { return debugger_.wait_count(u"DeviceArrived Leave", n); }
};
