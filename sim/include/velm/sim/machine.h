// Test API of the simulated machine: build one from a description, reach its boards, step them,
// inject faults and read counters. System code never uses it; it sees only bus.h.
#pragma once

#include "velm/sim/bus.h"
#include "velm/sim/description.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velm::sim {

// What a channel's DMA engine has done since the machine was built (not reset by power-off).
struct ChannelCounters {
    uint64_t completed = 0;   // transfers that raised DMA done
    uint64_t dropped = 0;     // frames or blocks with no queue loaded
    uint64_t aborted = 0;     // transfers that raised DMA abort
    uint64_t overruns = 0;    // FIFO overruns raised
    uint64_t ptrq_aborts = 0; // pointer lists that could not be fetched
    uint64_t refused_dma = 0; // DMA port accesses the port refused
    uint64_t abandoned = 0;   // transfers cut short by capture off, reset or detach
    uint64_t pages_written = 0;
};

struct BoardCounters {
    uint64_t bad_accesses = 0;    // register accesses outside a window or misaligned
    uint64_t i2c_commands = 0;    // commands accepted by the receiver
    uint64_t i2c_ignored = 0;     // commands written while busy or stuck
    uint64_t uart_sent = 0;       // bytes that left the transmitter
    uint64_t uart_lost = 0;       // bytes lost to a full receive FIFO or a busy transmitter
    uint64_t line_assertions = 0; // times the interrupt line went up
};

class Board : public PciDevice {
public:
    // Stepped boards only (false on a free-running board): advance card time by whole frame
    // periods, by audio blocks, or to the next scheduled signal event. Work happens on the
    // caller's thread and is finished when the call returns.
    virtual bool step(unsigned frames) = 0;
    virtual bool step_audio_blocks(unsigned blocks) = 0;
    virtual bool step_to_signal_event() = 0;

    // The input: lose or restore the signal now; change the standard (the signal drops now and
    // returns with the new standard after gap frames, 0 = at once).
    virtual void set_signal(bool present) = 0;
    virtual bool change_standard(std::string_view name, uint64_t gap_frames) = 0;

    virtual void inject(OneShotFault fault, unsigned channel) = 0;
    virtual void set_i2c_stuck(bool stuck) = 0;
    virtual void set_pattern_mismatch(bool mismatch) = 0;
    virtual void remove() = 0; // surprise removal
    virtual void arrive() = 0; // re-arrival: a fresh, powered card

    virtual ChannelCounters counters(unsigned channel) const = 0;
    virtual BoardCounters board_counters() const = 0;
    virtual uint16_t receiver_register(uint16_t address) const = 0;
    virtual uint64_t card_time_ns() const = 0;
    virtual const BoardConfig& config() const = 0;

    // The UART's scripted peer: bytes it sends to the card, bytes the card sent to it.
    virtual void uart_peer_send(std::span<const uint8_t> bytes) = 0;
    virtual std::vector<uint8_t> uart_peer_take() = 0;
};

class SimMachine : public Machine {
public:
    static std::shared_ptr<SimMachine> create(const MachineConfig& config);
    ~SimMachine() override;

    std::vector<std::shared_ptr<PciDevice>> devices() override;
    size_t board_count() const { return boards_.size(); }
    std::shared_ptr<Board> board(size_t index) const { return boards_.at(index); }

private:
    std::vector<std::shared_ptr<Board>> boards_; // by slot
};

// Builds the machine a description gives; nullptr with error set when it does not parse.
std::shared_ptr<SimMachine> machine_from_description(std::string_view text, std::string& error);

} // namespace velm::sim
