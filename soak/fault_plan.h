// The faults of a soak run, drawn from a seeded generator: every kind once in a shuffled order
// first, then kinds by weight, each after a random number of frames.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <random>
#include <string_view>

enum class Fault {
    dma_abort,
    fifo_overrun,
    signal_loss,
    format_change,
    removal,
    power_cycle,
    client_stall,
};

inline constexpr size_t kFaultKinds = 7;

std::string_view fault_name(Fault fault);

class FaultPlan {
public:
    explicit FaultPlan(uint64_t seed);

    Fault next_fault();
    bool every_kind_drawn() const { return first_round_.empty(); }
    // A number in [low, high].
    unsigned between(unsigned low, unsigned high);
    // Port 0 or 1.
    unsigned port() { return between(0, 1); }

private:
    std::mt19937_64 random_;
    std::deque<Fault> first_round_;
};

using FaultCounts = std::array<unsigned, kFaultKinds>;
