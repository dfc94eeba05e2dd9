// Tests on a simulated machine with the real driver: a fresh VELMORA_HOME whose registry turns
// the SDK's debugger log on, the debugger output captured, and a stepped machine booted in the
// kernel layer.
#pragma once

#include "debug_log.h"
#include "temp_home.h"

#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class SimMachineTest : public TempHome {
protected:
    void SetUp() override;
    void TearDown() override;

    struct BoardSpec {
        std::string location;
        bool one_window = false;
        std::string standard = "1080i50";
    };
    // Boots a machine of stepped boards.
    void boot(const std::vector<BoardSpec>& boards);
    // Makes the driver write its DMA, warning and error lines to the debugger from the next
    // boot on.
    void enable_driver_log();
    void boot_boards(unsigned count) { boot(std::vector<BoardSpec>(count)); }

    std::shared_ptr<velm::sim::SimMachine> machine_;
    DebugLog log_;
};
