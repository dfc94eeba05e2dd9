// The card's 256-byte PCI configuration space.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velm::sim {

struct ConfigIdentity {
    uint16_t vendor_id;
    uint16_t device_id;
    std::vector<uint64_t> windows; // memory BAR sizes
    uint64_t window_base;          // bus address of the first BAR
    uint8_t interrupt_line;
};

std::array<uint8_t, 256> build_config_space(const ConfigIdentity& identity);

} // namespace velm::sim
