// The bus-address map: bus pages of locked memory descriptors and common buffers, and the DMA
// port through which each card reaches them. Any other bus address is a DMA fault.
#pragma once

#include "ntddk.h"

#include <cstdint>
#include <memory>

namespace velm::sim {
class DmaPort;
}

namespace velm::kernel {

// Gives the bytes [host, host + length) bus addresses, page by page and contiguous; returns the
// bus address of the page holding `host`. Only those bytes are reachable through it.
uint64_t bus_map(void* host, size_t length);
void bus_unmap(uint64_t bus_address);
std::unique_ptr<sim::DmaPort> make_dma_port(size_t device_index);
void bus_map_reset();

} // namespace velm::kernel
