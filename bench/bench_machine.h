// The machine of a benchmark's rig: one stepped board booted in the kernel layer with this
// build's driver.
#pragma once

#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"

#include <memory>
#include <string>

namespace bench {

// A stepped board of this standard and sound, booted with the driver module at `driver`; null
// when the kernel does not start.
inline std::shared_ptr<velm::sim::SimMachine>
boot_stepped_board(const char* driver, const std::string& standard, velm::sim::AudioContent audio) {
    velm::sim::MachineConfig config;
    velm::sim::BoardConfig board;
    board.stepped = true;
    board.standard = standard;
    board.audio = audio;
    config.boards.push_back(board);
    auto machine = velm::sim::SimMachine::create(config);
    if (velm::kernel::test::boot(machine, driver) != 0)
        return nullptr;
    return machine;
}

} // namespace bench
