// Test controls of the kernel layer: boot another machine in the same process, wait for a device
// to be idle, read the request checker and the DMA-fault record, trigger removal, arrival and
// power transitions.
#pragma once

#include "velm_basetypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velm::sim {
class Machine;
}

namespace velm::kernel::test {

// Shuts the running kernel down, then boots on this machine. An empty driver path uses the
// service key's ImagePath or the default "libVELMKD.so" beside the kernel library.
VELM_API NTSTATUS boot(std::shared_ptr<velm::sim::Machine> machine,
                       const std::string& driver_path = {});
// Removes every device, closes what is still open and unloads the driver.
VELM_API void shutdown();

VELM_API bool driver_loaded();
// Devices of the machine that are started (index = position in Machine::devices()).
VELM_API bool device_started(size_t index);

// Waits until no ISR, DPC, work item or timer callback of the device runs or is queued.
VELM_API bool wait_idle(size_t index, unsigned timeout_ms = 10000);
// Waits until the PnP manager has handled every queued arrival and removal.
VELM_API void wait_pnp_idle();

// Synchronous PnP transitions of device `index`.
VELM_API void surprise_remove(size_t index);
VELM_API void arrive(size_t index);
VELM_API void power_down(size_t index);
VELM_API void power_up(size_t index);

enum class ReportKind {
    DoubleCompletion,
    CompletedWhileCancelable,
    PendingAtClose,
    PendingAtRemoval,
    IrqlViolation,
    RegisterOutsideWindow,
    BadHandle,
};
struct Report {
    ReportKind kind;
    std::string text;
};
// Reports of the request checker since the last clear.
VELM_API std::vector<Report> reports();
VELM_API void clear_reports();

struct DmaFault {
    size_t device;
    uint64_t bus_address;
    size_t size;
    bool write;
};
VELM_API std::vector<DmaFault> dma_faults();
VELM_API void clear_dma_faults();

// Bytes of nonpaged pool outstanding under a tag (0: all tags).
VELM_API size_t pool_bytes(ULONG tag = 0);

} // namespace velm::kernel::test
