// Tests on a simulated machine with the real driver (the shared fixture), whose registry turns
// the SDK's debugger log on.
#pragma once

#include "velm/testsupport/machine_test.h"

class SimMachineTest : public velm::testsupport::MachineTest {
protected:
    void SetUp() override;

    // Makes the driver write its DMA, warning and error lines to the debugger from the next
    // boot on.
    void enable_driver_log();
};
