// The simulated machine of the driver fuzz target: booted once per process with the real driver
// (stepped boards, a temporary VELMORA_HOME, the kernel log formatting its warnings and errors),
// kept for every input, and checked after each input.
#pragma once

#include "velm/sim/machine.h"
#include "velm/testsupport/testsupport.h"
#include "windows.h"

#include <memory>
#include <string>
#include <vector>

namespace velm::fuzz {

class DriverSession {
public:
    // Boots the machine; fails the run when it does not come up.
    DriverSession();
    ~DriverSession();
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    size_t boards() const { return main_paths_.size(); }
    std::shared_ptr<sim::Board> board(size_t index) const { return machine_->board(index); }
    const std::u16string& main_path(size_t board) const { return main_paths_.at(board); }
    // The UART interfaces of the boards that have one.
    const std::vector<std::u16string>& uart_paths() const { return uart_paths_; }
    // Events a client may register as camera events.
    HANDLE event(size_t index) const { return events_.at(index % events_.size()); }
    size_t events() const { return events_.size(); }

    // After an input has ended every request and closed every handle: the request checker and
    // the DMA-fault record are empty. Every kWholeMachineEvery inputs also the whole machine:
    // the driver is idle, every access flag is free again and no pool is left over (a fault
    // found there is kept with the input that showed it, not always the one that made it).
    void check_after_input();
    void check_whole_machine();
    // Whether the next check_after_input also checks the whole machine.
    bool whole_machine_check_due() const { return (inputs_ + 1) % kWholeMachineEvery == 0; }

    static constexpr size_t kWholeMachineEvery = 64;

private:
    void check_flags_free(size_t board);

    testsupport::TempHome home_{"fuzz"};
    std::shared_ptr<sim::SimMachine> machine_;
    std::vector<std::u16string> main_paths_;
    std::vector<std::u16string> uart_paths_;
    std::vector<HANDLE> events_;
    std::vector<HANDLE> probes_; // one handle per board, for the flag check
    size_t pool_bytes_ = 0;
    size_t inputs_ = 0;
};

} // namespace velm::fuzz
