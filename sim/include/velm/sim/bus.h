// The card's bus interface: what the kernel layer sees of a simulated PCI machine.
// The kernel layer owns the DMA port; the card owns everything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velm::sim {

// Given by the kernel layer to each device. A bus address is valid only while it belongs to a
// locked MDL page or a common buffer; any other access is refused (false) and recorded by the
// port as a DMA fault.
class DmaPort {
public:
    virtual ~DmaPort() = default;
    virtual bool read(uint64_t bus_address, void* data, size_t size) = 0;
    virtual bool write(uint64_t bus_address, const void* data, size_t size) = 0;

    // Writes size bytes at bus_address as page-sized writes in order, stopping at the first one
    // refused; returns the bytes written. A port that can reach a whole run at once overrides it.
    virtual size_t write_pages(uint64_t bus_address, const void* data, size_t size, size_t page) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        size_t done = 0;
        while (done < size) {
            size_t n = size - done < page ? size - done : page;
            if (!write(bus_address + done, bytes + done, n)) {
                break;
            }
            done += n;
        }
        return done;
    }
};

class PciDevice {
public:
    virtual ~PciDevice() = default;

    // 256 bytes of PCI configuration space.
    virtual void read_config(uint32_t offset, void* data, uint32_t size) const = 0;

    // Memory windows (BARs) in order, with their sizes in bytes.
    virtual std::vector<uint64_t> windows() const = 0;
    // 64-bit little-endian register access within a window.
    virtual uint64_t read64(size_t window, uint64_t offset) = 0;
    virtual void write64(size_t window, uint64_t offset, uint64_t value) = 0;

    // One level-triggered interrupt line.
    virtual uint32_t interrupt_vector() const = 0;
    virtual bool interrupt_asserted() const = 0;
    // Called (from any card thread) whenever the line's level changes; nullptr removes it.
    virtual void set_interrupt_callback(std::function<void(bool asserted)> callback) = 0;

    // Presence: a surprise removal reports false, a re-arrival true.
    virtual bool present() const = 0;
    virtual void set_presence_callback(std::function<void(bool present)> callback) = 0;

    // Power state driven by the kernel layer (D0 entry and exit); power-off loses volatile state.
    virtual void set_powered(bool on) = 0;

    // The kernel layer's DMA port for this device; nullptr detaches (the engine then stops).
    virtual void attach_dma(DmaPort* port) = 0;

    virtual uint32_t slot() const = 0;
    virtual std::string location() const = 0;
};

class Machine {
public:
    virtual ~Machine() = default;
    // The PCI devices in a stable order (by slot).
    virtual std::vector<std::shared_ptr<PciDevice>> devices() = 0;
};

// The machine described by VELMORA_SIM (a description or a file path), or the default machine.
std::shared_ptr<Machine> machine_from_environment();

// The name under which the simulation library exports machine_from_environment() to a kernel
// layer that loads the library at run time and finds the entry point with dlsym.
inline constexpr char kMachineEntryPoint[] = "velm_sim_machine_from_environment";
using MachineEntryPoint = void (*)(std::shared_ptr<Machine>* machine);

} // namespace velm::sim

// Stores the machine of VELMORA_SIM in *machine; nullptr when it could not be built.
extern "C" void velm_sim_machine_from_environment(std::shared_ptr<velm::sim::Machine>* machine);
