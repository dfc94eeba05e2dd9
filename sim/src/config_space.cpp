#include "config_space.h"

namespace velm::sim {

namespace {

void put16(std::array<uint8_t, 256>& space, size_t offset, uint16_t value) {
    space[offset] = uint8_t(value);
    space[offset + 1] = uint8_t(value >> 8);
}

void put32(std::array<uint8_t, 256>& space, size_t offset, uint32_t value) {
    put16(space, offset, uint16_t(value));
    put16(space, offset + 2, uint16_t(value >> 16));
}

} // namespace

std::array<uint8_t, 256> build_config_space(const ConfigIdentity& identity) {
    std::array<uint8_t, 256> space{};
    put16(space, 0x00, identity.vendor_id);
    put16(space, 0x02, identity.device_id);
    put16(space, 0x04, 0x0006); // memory space and bus master enabled
    space[0x08] = 0x01;         // revision
    space[0x0A] = 0x00;         // subclass: video
    space[0x0B] = 0x04;         // class: multimedia
    space[0x0E] = 0x00;         // header type 0
    // 32-bit non-prefetchable memory BARs, each aligned to its size.
    uint64_t base = identity.window_base;
    for (size_t i = 0; i < identity.windows.size() && i < 6; ++i) {
        uint64_t size = identity.windows[i];
        base = (base + size - 1) / size * size;
        put32(space, 0x10 + 4 * i, uint32_t(base));
        base += size;
    }
    put16(space, 0x2C, identity.vendor_id); // subsystem vendor
    put16(space, 0x2E, identity.device_id); // subsystem
    space[0x3C] = identity.interrupt_line;
    space[0x3D] = 0x01; // INTA#
    return space;
}

} // namespace velm::sim
