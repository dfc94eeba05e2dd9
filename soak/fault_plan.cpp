/*
 * Chooses the faults of a run from one seeded generator, which also supplies the random numbers
 * handed to the caller. The same seed therefore repeats a run only if the calls come in the same
 * order.
 */
#include "fault_plan.h"

#include <algorithm>

namespace {

// Faults that reset the card or restart the grabs cost much more than the others.
constexpr std::array<unsigned, kFaultKinds> kWeights{4, 4, 3, 1, 1, 1, 3};

} // namespace

std::string_view fault_name(Fault fault) {
    // Indexed by the enum value, so the order must match Fault.
    static constexpr std::array<std::string_view, kFaultKinds> names{
        "DMA abort",
        "FIFO overrun",
        "signal loss and return",
        "format change",
        "surprise removal and re-arrival",
        "power cycle",
        "client stalling in its callback"};
    return names[size_t(fault)];
}

FaultPlan::FaultPlan(uint64_t seed) : random_(seed) {
    for (size_t kind = 0; kind < kFaultKinds; ++kind)
        first_round_.push_back(Fault(kind));
    std::shuffle(first_round_.begin(), first_round_.end(), random_);
}

Fault FaultPlan::next_fault() {
    if (!first_round_.empty()) {
        const Fault fault = first_round_.front();
        first_round_.pop_front();
        return fault;
    }
    // The weights add up to 17, so a DMA abort comes up 4 times in 17 and a removal once.
    std::discrete_distribution<size_t> pick(kWeights.begin(), kWeights.end());
    return Fault(pick(random_));
}

unsigned FaultPlan::between(unsigned low, unsigned high) {
    // low must not be greater than high.
    return std::uniform_int_distribution<unsigned>(low, high)(random_);
}
