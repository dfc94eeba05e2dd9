// A simulated machine booted in the kernel layer with the real driver, and the fixture of a suite
// that boots one. Built on velm::kernel::test (boot, shutdown, wait_idle) and the
// simulated machine (velm/sim/machine.h), which a test reaches through machine() and board().
#pragma once

#include "velm/testsupport/testsupport.h"

#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"
#include "velm_basetypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velm::testsupport {

// What a test varies of a board; every other setting is the default board's.
struct BoardSpec {
    std::string standard = "1080i50";
    velm::sim::Pattern pattern = velm::sim::Pattern::bars;
    bool one_window = false;   // one register window instead of two
    std::string location = {}; // empty: derived from the board's index
};

// The kernel runs on this machine from boot() until shutdown() or the end of the object.
class TestMachine {
public:
    TestMachine() = default;
    ~TestMachine() { shutdown(); }
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    // Shuts a running kernel down, then boots these stepped boards (none: an empty machine)
    // with the driver of this build. The kernel's boot status.
    NTSTATUS boot(const std::vector<BoardSpec>& boards);
    // The same for a machine as configured (free-running boards, faults, ...).
    NTSTATUS boot(const velm::sim::MachineConfig& config);
    // The same for this machine, which the kernel sees through `seen` when given (a test's
    // wrapper of its devices).
    NTSTATUS boot(std::shared_ptr<velm::sim::SimMachine> machine,
                  std::shared_ptr<velm::sim::Machine> seen = nullptr);
    // Removes the devices, unloads the driver and lets the machine go.
    void shutdown();

    velm::sim::SimMachine& machine() const { return *machine_; }
    velm::sim::Board& board(size_t index = 0) const { return *machine_->board(index); }
    // Advances a board by frames, each one handled by the driver before the next; false when
    // the board would not step or the driver did not become idle.
    bool step(unsigned frames = 1, size_t index = 0);

private:
    std::shared_ptr<velm::sim::SimMachine> machine_;
};

// The driver module of this build, as velm::kernel::test::boot takes it.
const char* driver_path();

// A suite on the card: a fresh VELMORA_HOME, the debugger output captured and a machine booted
// by the test, in that order of construction, torn down in reverse after TearDown.
class MachineTest : public ::testing::Test {
protected:
    using BoardSpec = velm::testsupport::BoardSpec;

    // Boots stepped boards; the test fails at once when the kernel does not start.
    void boot(const std::vector<BoardSpec>& boards);
    void boot_boards(unsigned count) { boot(std::vector<BoardSpec>(count)); }
    velm::sim::Board& board(size_t index = 0) const { return machine_.board(index); }

    TempHome home_;
    DebugCapture debugger_;
    TestMachine machine_;
};

} // namespace velm::testsupport
