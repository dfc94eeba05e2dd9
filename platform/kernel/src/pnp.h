// The PnP manager: one node per PCI device of the machine, the driver it loads, and the start,
// removal and power sequences, run on the PnP manager's own thread. pnp.cpp holds the manager
// itself; pnp_driver.cpp, pnp_node.cpp, pnp_power.cpp and pnp_queues.cpp the sequences.
#pragma once

#include "sync_lock.h"
#include "wdf_device.h"

#include <memory>
#include <string>
#include <vector>

namespace velm::sim {
class Machine;
class DmaPort;
} // namespace velm::sim

namespace velm::kernel {

struct Window {
    uint64_t physical;
    uint64_t size;
};

class ResourceList final : public WdfObject {
public:
    ResourceList() : WdfObject(WdfType::ResourceList) {}
    std::vector<CM_PARTIAL_RESOURCE_DESCRIPTOR> descriptors;
};

class DeviceNode {
public:
    size_t index = 0;
    std::shared_ptr<sim::PciDevice> pci;
    DEVICE_OBJECT pdo{};
    std::u16string pdo_name;      // "\Device\NTPNP_PCI0001"
    std::u16string instance_path; // "pci#ven_...#..."
    std::vector<Window> windows;
    std::shared_ptr<ResourceList> raw, translated;
    std::shared_ptr<Device> fdo;
    std::unique_ptr<sim::DmaPort> dma_port;
    bool started = false;
};

// Names the node after its index and takes its windows and interrupt from its PCI device.
void fill_node(DeviceNode& node, size_t index);

// Kernel-wide state of one boot.
class PnpManager {
public:
    explicit PnpManager(std::shared_ptr<sim::Machine> machine, std::string driver_path);
    ~PnpManager();

    NTSTATUS boot();
    void shutdown();

    // Runs on the PnP thread and waits for it.
    void run(const std::function<void()>& work);
    void post(std::function<void()> work);
    void wait_idle();

    void start_node(DeviceNode& node);
    void remove_node(DeviceNode& node, bool surprise);
    void power_down(DeviceNode& node);
    void power_up(DeviceNode& node);
    // The device's last file closed after its removal: delete it, maybe unload the driver.
    void device_released(Device* device);

    DeviceNode* node(size_t index);
    Driver* driver() const { return driver_.get(); }
    const std::vector<std::unique_ptr<DeviceNode>>& nodes() const { return nodes_; }

private:
    NTSTATUS load_driver();
    void unload_driver();
    void unload_driver_when_unused();
    void delete_device(DeviceNode& node);
    void on_presence(size_t index, bool present);

    std::shared_ptr<sim::Machine> machine_;
    std::string driver_path_;
    std::vector<std::unique_ptr<DeviceNode>> nodes_;
    std::shared_ptr<Driver> driver_;
    void* module_ = nullptr;
    std::unique_ptr<DRIVER_OBJECT> driver_object_;
    std::unique_ptr<DRIVER_EXTENSION> driver_extension_;
    std::u16string registry_path_;
    std::unique_ptr<Executor> thread_;
};

// The running kernel (nullptr when none is booted).
PnpManager* pnp();
// Boots on the machine of the environment when nothing runs yet.
PnpManager* ensure_booted();
// The driver being loaded or running (for WdfDriverCreate and WdfGetDriver).
void set_current_driver(Driver* driver);
Driver* current_driver();

} // namespace velm::kernel
