// A device node's life cycle: its resources from the PCI device, the driver's device-add and
// start callbacks, the removal sequence, and deleting the device once its last file is closed.
#include "pnp.h"
#include "pnp_steps.h"

#include "bus_map.h"
#include "checker.h"
#include "interrupt.h"
#include "irql.h"
#include "object_namespace.h"

#include "velm/sim/bus.h"

#include <cstdio>
#include <cstring>

namespace velm::kernel {
namespace {

constexpr uint64_t kWindowBase = 0xE0000000ull;
constexpr ULONG kDeviceVector = 0x50;

// A change is announced only for an interface whose interface_set_state call returns true, using
// the GUID and path which that call filled in.
void notify_interfaces(Device* device, bool enable) {
    for (auto& i : device->interfaces) {
        GUID guid;
        std::u16string path;
        if (interface_set_state(i.link, enable, &guid, &path))
            win32::notify_device_interface_change(guid, path, enable);
    }
}

// A request that is still presenting is only marked, so that it is judged later and not counted
// here. The others count if left_pending says so, and one report carries the total.
void report_pending_at_removal(Device* device) {
    std::lock_guard guard(device->io_lock);
    size_t stuck = 0;
    for (FileObject* f : device->files)
        for (auto& [id, r] : f->pending) {
            if (r->presenting)
                r->judge_when_presented = true;
            else if (left_pending(*r))
                stuck++;
        }
    if (stuck)
        report_left_pending_at_removal(stuck);
}

} // namespace

// Runs again on each start attempt, so it clears the windows and makes new resource lists instead
// of adding to those of an earlier start.
void fill_node(DeviceNode& node, size_t index) {
    auto& pci = *node.pci;
    node.index = index;
    node.pdo.Type = 3;
    node.pdo.Size = sizeof(DEVICE_OBJECT);
    node.pdo.StackSize = 1;
    char name[64];
    snprintf(name, sizeof(name), "\\Device\\NTPNP_PCI%04zu", index + 1);
    node.pdo_name.assign(name, name + strlen(name));
    uint8_t config[64] = {};
    pci.read_config(0, config, sizeof(config));
    // Configuration space is little-endian: the bytes 34 12 give 0x1234.
    auto u16 = [&](int o) { return (unsigned)(config[o] | (config[o + 1] << 8)); };
    char path[128];
    // The IDs come from the standard PCI header: vendor at 0, device at 2, subsystem at 0x2E, its
    // vendor at 0x2C, revision at 8. The slot enters twice, so two equal cards in different slots
    // get different paths; slot 3 ends in 18, as 3 * 8 is 0x18.
    snprintf(path, sizeof(path), "pci#ven_%04x&dev_%04x&subsys_%04x%04x&rev_%02x#4&%08x&0&00%02x",
             u16(0), u16(2), u16(0x2E), u16(0x2C), config[8], 0x1d0c2a5bu + pci.slot(),
             (pci.slot() * 8) & 0xFF);
    node.instance_path.assign(path, path + strlen(path));
    node.windows.clear();
    node.raw = std::make_shared<ResourceList>();
    node.translated = std::make_shared<ResourceList>();
    // Each node has 1 MiB of physical addresses, so node 1 starts at 0xE0100000. A node's windows
    // must fit in that space together, or they run into the next node's.
    uint64_t base = kWindowBase + index * 0x100000;
    for (uint64_t size : pci.windows()) {
        node.windows.push_back({base, size});
        CM_PARTIAL_RESOURCE_DESCRIPTOR d{};
        d.Type = CmResourceTypeMemory;
        d.ShareDisposition = CmResourceShareDeviceExclusive;
        d.u.Memory.Start.QuadPart = (LONGLONG)base;
        d.u.Memory.Length = (ULONG)size;
        node.raw->descriptors.push_back(d);
        node.translated->descriptors.push_back(d);
        // Each window starts on a 64 KiB boundary: a size of 0x1000 moves base by 0x10000, and
        // 0x10001 by 0x20000.
        base += (size + 0xFFFF) & ~0xFFFFull;
    }
    CM_PARTIAL_RESOURCE_DESCRIPTOR irq{};
    irq.Type = CmResourceTypeInterrupt;
    irq.ShareDisposition = CmResourceShareShared;
    irq.Flags = CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE;
    irq.u.Interrupt.Level = irq.u.Interrupt.Vector = pci.interrupt_vector();
    irq.u.Interrupt.Affinity = 1;
    node.raw->descriptors.push_back(irq);
    // The raw list already holds its own copy of the descriptor, so these changes reach only the
    // translated one. Memory is the same in both lists; only the interrupt differs, with node 2
    // getting vector 0x52.
    irq.u.Interrupt.Level = kDeviceIrql;
    irq.u.Interrupt.Vector = kDeviceVector + (ULONG)index;
    node.translated->descriptors.push_back(irq);
}

// Does nothing for a started node or when the driver can't be loaded. The order of the steps is
// what the driver relies on: resources, D0 entry, interrupts, and only then queues and interfaces.
void PnpManager::start_node(DeviceNode& node) {
    if (node.started || !NT_SUCCESS(load_driver()))
        return;
    WDFDEVICE_INIT init;
    init.node = &node;
    fill_node(node, node.index);
    NTSTATUS status =
        driver_->config.EvtDriverDeviceAdd
            ? driver_->config.EvtDriverDeviceAdd((WDFDRIVER)(void*)driver_->handle, &init)
            : STATUS_UNSUCCESSFUL;
    // This reference keeps the device alive through the function, even after delete_device has
    // emptied node.fdo.
    std::shared_ptr<Device> device = node.fdo;
    // Device-add must also have left a device in node.fdo; success without one is treated as a
    // failure.
    if (!NT_SUCCESS(status) || !device) {
        if (device)
            delete_device(node);
        // delete_device returns early when there is no device, so the driver's unloading is asked
        // for here too.
        unload_driver_when_unused();
        return;
    }
    Device* d = device.get();
    node.dma_port = make_dma_port(node.index);
    node.pci->attach_dma(node.dma_port.get());
    node.pci->set_powered(true);
    for (Interrupt* i : d->interrupts) {
        // A line that went low needs no evaluation: the interrupt thread looks at the line
        // again after every ISR.
        node.pci->set_interrupt_callback([i](bool asserted) {
            if (asserted)
                i->line_changed();
        });
        i->connect(node.pci.get());
    }
    // The lists need handles before the callbacks can receive them. They are registered without a
    // parent, so delete_device has to delete them itself.
    register_object(node.raw, nullptr, nullptr);
    register_object(node.translated, nullptr, nullptr);
    auto& pnpcb = d->init.pnp;
    status = STATUS_SUCCESS;
    if (pnpcb.EvtDevicePrepareHardware)
        status = pnpcb.EvtDevicePrepareHardware(d->wdf(), (WDFCMRESLIST)(void*)node.raw->handle,
                                                (WDFCMRESLIST)(void*)node.translated->handle);
    if (NT_SUCCESS(status) && pnpcb.EvtDeviceD0Entry)
        status = pnpcb.EvtDeviceD0Entry(d->wdf(), WdfPowerDeviceD3Final);
    if (!NT_SUCCESS(status)) {
        d->state = DeviceState::Removed;
        delete_device(node);
        return;
    }
    enable_interrupts(d, true);
    if (pnpcb.EvtDeviceD0EntryPostInterruptsEnabled)
        pnpcb.EvtDeviceD0EntryPostInterruptsEnabled(d->wdf(), WdfPowerDeviceD3Final);
    if (pnpcb.EvtDeviceSelfManagedIoInit)
        pnpcb.EvtDeviceSelfManagedIoInit(d->wdf());
    d->state = DeviceState::Started;
    node.started = true;
    // Power-managed queues created before the device was Started don't dispatch yet; this sets
    // them going. The interfaces follow last, so whoever reacts to the notification meets running
    // queues.
    resume_queues(d);
    notify_interfaces(d, true);
}

void PnpManager::remove_node(DeviceNode& node, bool surprise) {
    if (!node.started || !node.fdo)
        return;
    Device* d = node.fdo.get();
    auto& pnpcb = d->init.pnp;
    (void)surprise; // both the process end and a surprise removal take this path
    if (pnpcb.EvtDeviceSurpriseRemoval)
        pnpcb.EvtDeviceSurpriseRemoval(d->wdf());
    stop_queues(d, WdfRequestStopActionPurge);
    // A device in LowPower has already left D0 and had its interrupts disabled in power_down, so
    // those callbacks don't run a second time.
    if (d->state == DeviceState::Started) {
        if (pnpcb.EvtDeviceD0ExitPreInterruptsDisabled)
            pnpcb.EvtDeviceD0ExitPreInterruptsDisabled(d->wdf(), WdfPowerDeviceD3Final);
        enable_interrupts(d, false);
        if (pnpcb.EvtDeviceSelfManagedIoCleanup)
            pnpcb.EvtDeviceSelfManagedIoCleanup(d->wdf());
        if (pnpcb.EvtDeviceD0Exit)
            pnpcb.EvtDeviceD0Exit(d->wdf(), WdfPowerDeviceD3Final);
    }
    if (pnpcb.EvtDeviceReleaseHardware)
        pnpcb.EvtDeviceReleaseHardware(d->wdf(), (WDFCMRESLIST)(void*)node.translated->handle);
    notify_interfaces(d, false);
    for (auto& link : d->links)
        namespace_remove_link(link);
    d->links.clear();
    if (!d->init.name.empty())
        namespace_remove_device(d->init.name);
    namespace_remove_device(node.pdo_name);
    for (Interrupt* i : d->interrupts)
        i->disconnect();
    // The callback holds a bare Interrupt pointer and the card a bare pointer to the DMA port.
    // Both must be gone before delete_device frees what they point to.
    node.pci->set_interrupt_callback(nullptr);
    node.pci->attach_dma(nullptr);
    report_pending_at_removal(d);
    bool idle;
    {
        // The state and the list of files are handled under one lock. If a file is still open, the
        // device outlives this call and is deleted through device_released.
        std::lock_guard guard(d->io_lock);
        d->state = DeviceState::Removed;
        idle = d->files.empty();
    }
    node.started = false;
    if (idle)
        delete_device(node);
}

void PnpManager::delete_device(DeviceNode& node) {
    // Moving the pointer out empties node.fdo, so a second call finds nothing to delete.
    std::shared_ptr<Device> device = std::move(node.fdo);
    if (!device)
        return;
    node.pdo.AttachedDevice = nullptr;
    for (Interrupt* i : device->interrupts)
        i->disconnect();
    delete_object(device.get());
    // The handles are still null if the start failed before the lists were registered.
    if (node.raw && node.raw->handle)
        delete_object(node.raw.get());
    if (node.translated && node.translated->handle)
        delete_object(node.translated.get());
    node.dma_port.reset();
    unload_driver_when_unused();
}

void PnpManager::device_released(Device* device) {
    // The job only compares the pointer and doesn't follow it. It finds no match if the device is
    // already deleted, and leaves a started node alone.
    post([this, device] {
        for (auto& n : nodes_)
            if (n->fdo.get() == device && !n->started)
                delete_device(*n);
    });
}

} // namespace velm::kernel
