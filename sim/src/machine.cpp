/*
 * Builds a simulated machine, a list of cards ordered by slot, from a configuration, a text
 * description or the VELMORA_SIM environment variable. The environment path reads the text, parses
 * it and creates the cards; it falls back to the default machine when the variable is unset or
 * empty, and to one without boards when the text does not parse.
 */
#include "velm/sim/machine.h"

#include "card.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velm::sim {

std::shared_ptr<SimMachine> SimMachine::create(const MachineConfig& config) {
    auto machine = std::shared_ptr<SimMachine>(new SimMachine());
    for (size_t i = 0; i < config.boards.size(); ++i) {
        machine->boards_.push_back(
            std::make_shared<Card>(config.boards[i], unsigned(i), config.time_scale));
    }
    // Cards were given their configuration index above, so sorting moves them without changing it;
    // boards with equal slots keep configuration order.
    std::stable_sort(machine->boards_.begin(), machine->boards_.end(),
                     [](const auto& a, const auto& b) { return a->slot() < b->slot(); });
    return machine;
}

SimMachine::~SimMachine() = default;

std::vector<std::shared_ptr<PciDevice>> SimMachine::devices() {
    return {boards_.begin(), boards_.end()};
}

std::shared_ptr<SimMachine> machine_from_description(std::string_view text, std::string& error) {
    auto config = parse_machine_description(text, error);
    return config ? SimMachine::create(*config) : nullptr;
}

namespace {

// VELMORA_SIM holds a description, or the path of a file that holds one.
std::string description_text(const char* value) {
    // A value that cannot be opened as a file is taken as the description itself.
    std::ifstream file(value);
    if (!file) {
        return value;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

std::shared_ptr<Machine> machine_from_environment() {
    const char* value = std::getenv("VELMORA_SIM");
    if (value == nullptr || *value == '\0') {
        return SimMachine::create(default_machine_config());
    }
    std::string error;
    auto machine = machine_from_description(description_text(value), error);
    if (!machine) {
        // A machine nobody asked for would hide the mistake: report it and offer no boards.
        std::fprintf(stderr, "VELMORA_SIM: %s\n", error.c_str());
        return SimMachine::create(MachineConfig{});
    }
    return machine;
}

} // namespace velm::sim

extern "C" void velm_sim_machine_from_environment(std::shared_ptr<velm::sim::Machine>* machine) {
    // No exception may cross the C interface; the caller gets a null pointer instead.
    try {
        *machine = velm::sim::machine_from_environment();
    } catch (...) {
        machine->reset();
    }
}
