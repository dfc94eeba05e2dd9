/*
 * Boots the kernel test environment on a simulated machine and steps its boards frame by frame.
 * The boot overloads feed one another: board specs become a configuration, the configuration a
 * machine, and the last one keeps the machine and starts the driver.
 */
#include "velm/testsupport/machine_test.h"

#include "velm/kernel/test_api.h"

namespace velm::testsupport {

const char* driver_path() {
    return VELMKD_PATH;
}

NTSTATUS TestMachine::boot(const std::vector<BoardSpec>& boards) {
    velm::sim::MachineConfig config;
    for (const BoardSpec& spec : boards) {
        velm::sim::BoardConfig board;
        board.stepped = true;
        board.standard = spec.standard;
        board.pattern = spec.pattern;
        board.location = spec.location;
        if (spec.one_window)
            board.windows = {4096};
        config.boards.push_back(board);
    }
    return boot(config);
}

NTSTATUS TestMachine::boot(const velm::sim::MachineConfig& config) {
    return boot(velm::sim::SimMachine::create(config));
}

NTSTATUS TestMachine::boot(std::shared_ptr<velm::sim::SimMachine> machine,
                           std::shared_ptr<velm::sim::Machine> seen) {
    machine_ = std::move(machine);
    // When given, the second machine is what the kernel gets, while machine_ still holds the
    // simulated one.
    return velm::kernel::test::boot(seen ? std::move(seen) : machine_, driver_path());
}

void TestMachine::shutdown() {
    if (!machine_)
        return;
    // The kernel stops before this reference to the machine is dropped.
    velm::kernel::test::shutdown();
    machine_.reset();
}

bool TestMachine::step(unsigned frames, size_t index) {
    // Waiting for idle after each single frame lets the driver finish one before the next.
    for (unsigned i = 0; i < frames; ++i)
        if (!board(index).step(1) || !velm::kernel::test::wait_idle(index))
            return false;
    return true;
}

void MachineTest::boot(const std::vector<BoardSpec>& boards) {
    ASSERT_EQ(machine_.boot(boards), 0); // STATUS_SUCCESS
}

} // namespace velm::testsupport
