// How the kernel layer finds the simulated machine: it loads the simulation library at boot, as
// it loads the driver, so that no program links the simulation to see a board.
#pragma once

#include <memory>
#include <string>

namespace velm::sim {
class Machine;
}

namespace velm::kernel {

// The directory the kernel library was loaded from.
std::string kernel_directory();

// The machine of VELMORA_SIM, asked of the simulation library: VELMORA_SIM_LIBRARY when set,
// else libvelmsim.so beside the kernel library, else the libvelmsim.so the program linked. A
// library already loaded (a test that links it) is the same instance. nullptr, reported on
// stderr, when the library or its entry point is missing.
std::shared_ptr<sim::Machine> machine_from_simulation();

} // namespace velm::kernel
