#include "pnp.h"

#include "bus_map.h"
#include "checker.h"
#include "interrupt.h"
#include "io_manager.h"
#include "irql.h"
#include "machine_lookup.h"
#include "object_namespace.h"

#include "velm/sim/bus.h"
#include "velm/win32/registry.h"
#include "velm/win32/text.h"

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <future>

namespace velm::kernel {
void registers_reset();

namespace {

constexpr uint64_t kWindowBase = 0xE0000000ull;
constexpr ULONG kDeviceVector = 0x50;
const char16_t kServiceKey[] = u"\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\VELMKD";

std::mutex& boot_lock() {
    static auto* m = new std::mutex;
    return *m;
}
std::unique_ptr<PnpManager>& running() {
    static auto* p = new std::unique_ptr<PnpManager>;
    return *p;
}

std::string driver_image_path() {
    namespace reg = win32::registry;
    reg::KeyId key;
    reg::Value value;
    if (reg::open_key(kServiceKey, &key) == ERROR_SUCCESS &&
        reg::query_value(key, u"ImagePath", &value) == ERROR_SUCCESS && value.data.size() >= 2) {
        std::u16string text(reinterpret_cast<const char16_t*>(value.data.data()),
                            value.data.size() / 2);
        text = text.substr(0, text.find(u'\0'));
        std::string path = win32::to_utf8(text);
        if (path.find('/') != std::string::npos)
            return path;
        return kernel_directory() + "/" + path;
    }
    return kernel_directory() + "/libVELMKD.so";
}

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
    auto u16 = [&](int o) { return (unsigned)(config[o] | (config[o + 1] << 8)); };
    char path[128];
    snprintf(path, sizeof(path), "pci#ven_%04x&dev_%04x&subsys_%04x%04x&rev_%02x#4&%08x&0&00%02x",
             u16(0), u16(2), u16(0x2E), u16(0x2C), config[8], 0x1d0c2a5bu + pci.slot(),
             (pci.slot() * 8) & 0xFF);
    node.instance_path.assign(path, path + strlen(path));
    node.windows.clear();
    node.raw = std::make_shared<ResourceList>();
    node.translated = std::make_shared<ResourceList>();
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
        base += (size + 0xFFFF) & ~0xFFFFull;
    }
    CM_PARTIAL_RESOURCE_DESCRIPTOR irq{};
    irq.Type = CmResourceTypeInterrupt;
    irq.ShareDisposition = CmResourceShareShared;
    irq.Flags = CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE;
    irq.u.Interrupt.Level = irq.u.Interrupt.Vector = pci.interrupt_vector();
    irq.u.Interrupt.Affinity = 1;
    node.raw->descriptors.push_back(irq);
    irq.u.Interrupt.Level = kDeviceIrql;
    irq.u.Interrupt.Vector = kDeviceVector + (ULONG)index;
    node.translated->descriptors.push_back(irq);
}

void notify_interfaces(Device* device, bool enable) {
    for (auto& i : device->interfaces) {
        GUID guid;
        std::u16string path;
        if (interface_set_state(i.link, enable, &guid, &path))
            win32::notify_device_interface_change(guid, path, enable);
    }
}

void enable_interrupts(Device* device, bool on) {
    for (Interrupt* i : device->interrupts) {
        auto call = on ? i->config.EvtInterruptEnable : i->config.EvtInterruptDisable;
        if (!on)
            i->set_enabled(false);
        if (call) {
            IrqlScope level(kDeviceIrql);
            std::lock_guard guard(i->lock);
            call(i->wdf(), device->wdf());
        }
        if (on)
            i->set_enabled(true);
    }
    if (!on && device->dpc)
        device->dpc->flush();
}

// Stops the power-managed queues (all queues for a purge) and waits until each request the
// driver holds is acknowledged or completed.
void stop_queues(Device* device, ULONG action) {
    bool purge = action & WdfRequestStopActionPurge;
    std::vector<std::pair<Queue*, Request*>> held;
    std::vector<std::shared_ptr<WdfObject>> keep;
    std::vector<Request*> queued;
    {
        std::lock_guard guard(device->io_lock);
        for (Queue* q : device->queues) {
            if (!q->power_managed && !purge)
                continue;
            q->power_stopped = true;
            if (purge) {
                q->accepting = false;
                queued.insert(queued.end(), q->pending.begin(), q->pending.end());
            }
            for (Request* r : q->owned) {
                r->stop_acknowledged = false;
                held.push_back({q, r});
                keep.push_back(r->shared_from_this());
            }
        }
        for (Request* r : queued)
            keep.push_back(r->shared_from_this());
    }
    for (Request* r : queued)
        r->cancel();
    for (auto& [q, r] : held) {
        if (!q->config.EvtIoStop || r->completed)
            continue;
        ULONG flags = action | (r->cancel_routine.load() ? WdfRequestStopRequestCancelable : 0);
        // A DPC or timer of the driver may complete the request until the lock is ours.
        device->run_synchronized([&, q = q, r = r] {
            if (!r->completed)
                q->config.EvtIoStop(q->wdf(), r->wdf(), flags);
        });
    }
    if (purge)
        for (auto& [q, r] : held)
            if (!r->completed && r->cancel_routine.load())
                r->cancel();
    std::unique_lock guard(device->io_lock);
    auto settled = [&] {
        for (auto& [q, r] : held)
            if (!r->completed && !r->stop_acknowledged && q->config.EvtIoStop)
                return false;
        return true;
    };
    while (!settled())
        if (device->io_changed.wait_for(guard, std::chrono::milliseconds(50)) ==
                std::cv_status::timeout &&
            device->activity.idle())
            break;
}

void resume_queues(Device* device) {
    std::vector<std::pair<Queue*, Request*>> held;
    std::vector<std::shared_ptr<WdfObject>> keep;
    {
        std::lock_guard guard(device->io_lock);
        for (Queue* q : device->queues) {
            q->power_stopped = false;
            q->dispatching = true;
            for (Request* r : q->owned)
                if (r->stop_acknowledged) {
                    r->stop_acknowledged = false;
                    held.push_back({q, r});
                    keep.push_back(r->shared_from_this());
                }
        }
    }
    for (auto& [q, r] : held)
        if (q->config.EvtIoResume)
            device->run_synchronized([&, q = q, r = r] {
                if (!r->completed)
                    q->config.EvtIoResume(q->wdf(), r->wdf());
            });
    for (Queue* q : device->queues)
        q->schedule_dispatch();
}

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

PnpManager* pnp() {
    return running().get();
}

PnpManager* ensure_booted() {
    std::lock_guard guard(boot_lock());
    if (!running()) {
        auto manager = std::make_unique<PnpManager>(machine_from_simulation(), "");
        running() = std::move(manager);
        running()->boot();
    }
    return running().get();
}

PnpManager::PnpManager(std::shared_ptr<sim::Machine> machine, std::string driver_path)
    : machine_(std::move(machine)), driver_path_(std::move(driver_path)),
      thread_(std::make_unique<Executor>()) {}

PnpManager::~PnpManager() = default;

void PnpManager::run(const std::function<void()>& work) {
    if (thread_->on_worker()) {
        work();
        return;
    }
    std::promise<void> done;
    auto f = done.get_future();
    thread_->post([&] {
        work();
        done.set_value();
    });
    f.wait();
}

void PnpManager::post(std::function<void()> work) {
    thread_->post(std::move(work));
}
void PnpManager::wait_idle() {
    thread_->flush();
}

DeviceNode* PnpManager::node(size_t index) {
    return index < nodes_.size() ? nodes_[index].get() : nullptr;
}

NTSTATUS PnpManager::boot() {
    NTSTATUS status = STATUS_SUCCESS;
    run([&] {
        auto devices =
            machine_ ? machine_->devices() : std::vector<std::shared_ptr<sim::PciDevice>>{};
        for (size_t i = 0; i < devices.size(); i++) {
            auto node = std::make_unique<DeviceNode>();
            node->pci = devices[i];
            fill_node(*node, i);
            nodes_.push_back(std::move(node));
        }
        for (auto& node : nodes_) {
            size_t index = node->index;
            node->pci->set_presence_callback([this, index](bool present) {
                post([this, index, present] { on_presence(index, present); });
            });
            if (node->pci->present())
                start_node(*node);
        }
        if (!nodes_.empty() && !driver_)
            status = STATUS_NO_SUCH_DEVICE;
    });
    return status;
}

void PnpManager::on_presence(size_t index, bool present) {
    DeviceNode* n = node(index);
    if (!n)
        return;
    if (present && !n->started)
        start_node(*n);
    else if (!present && n->started)
        remove_node(*n, true);
}

NTSTATUS PnpManager::load_driver() {
    if (driver_)
        return STATUS_SUCCESS;
    std::string path = driver_path_.empty() ? driver_image_path() : driver_path_;
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        report(test::ReportKind::BadHandle, std::string("driver not loaded: ") + dlerror());
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    auto entry = reinterpret_cast<PDRIVER_INITIALIZE>(dlsym(module_, "DriverEntry"));
    if (!entry) {
        dlclose(module_);
        module_ = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    driver_ = std::make_shared<Driver>();
    driver_object_ = std::make_unique<DRIVER_OBJECT>();
    driver_extension_ = std::make_unique<DRIVER_EXTENSION>();
    driver_object_->Type = 4;
    driver_object_->Size = sizeof(DRIVER_OBJECT);
    driver_object_->DriverExtension = driver_extension_.get();
    driver_extension_->DriverObject = driver_object_.get();
    driver_object_->DriverInit = entry;
    driver_->wdm = driver_object_.get();
    registry_path_ = kServiceKey;
    UNICODE_STRING registry{(USHORT)(registry_path_.size() * 2),
                            (USHORT)(registry_path_.size() * 2), registry_path_.data()};
    set_current_driver(driver_.get());
    NTSTATUS status = entry(driver_object_.get(), &registry);
    if (!NT_SUCCESS(status) || !driver_->handle) {
        unload_driver();
        return NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status;
    }
    return STATUS_SUCCESS;
}

void PnpManager::unload_driver() {
    if (!driver_)
        return;
    if (driver_->handle && driver_->config.EvtDriverUnload)
        driver_->config.EvtDriverUnload((WDFDRIVER)(void*)driver_->handle);
    if (driver_->handle)
        delete_object(driver_.get());
    if (driver_object_ && driver_object_->DriverUnload)
        driver_object_->DriverUnload(driver_object_.get());
    set_current_driver(nullptr);
    driver_.reset();
    driver_object_.reset();
    driver_extension_.reset();
    if (module_)
        dlclose(module_);
    module_ = nullptr;
}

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
    std::shared_ptr<Device> device = node.fdo;
    if (!NT_SUCCESS(status) || !device) {
        if (device)
            delete_device(node);
        if (nodes_.end() ==
            std::find_if(nodes_.begin(), nodes_.end(), [](auto& n) { return n->fdo != nullptr; }))
            unload_driver();
        return;
    }
    Device* d = device.get();
    node.dma_port = make_dma_port(node.index);
    node.pci->attach_dma(node.dma_port.get());
    node.pci->set_powered(true);
    for (Interrupt* i : d->interrupts) {
        node.pci->set_interrupt_callback([i](bool) { i->line_changed(); });
        i->connect(node.pci.get());
    }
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
    node.pci->set_interrupt_callback(nullptr);
    node.pci->attach_dma(nullptr);
    report_pending_at_removal(d);
    bool idle;
    {
        std::lock_guard guard(d->io_lock);
        d->state = DeviceState::Removed;
        idle = d->files.empty();
    }
    node.started = false;
    if (idle)
        delete_device(node);
}

void PnpManager::delete_device(DeviceNode& node) {
    std::shared_ptr<Device> device = std::move(node.fdo);
    if (!device)
        return;
    node.pdo.AttachedDevice = nullptr;
    for (Interrupt* i : device->interrupts)
        i->disconnect();
    delete_object(device.get());
    if (node.raw && node.raw->handle)
        delete_object(node.raw.get());
    if (node.translated && node.translated->handle)
        delete_object(node.translated.get());
    node.dma_port.reset();
    bool any = false;
    for (auto& n : nodes_)
        any = any || n->fdo;
    if (!any)
        unload_driver();
}

void PnpManager::device_released(Device* device) {
    post([this, device] {
        for (auto& n : nodes_)
            if (n->fdo.get() == device && !n->started)
                delete_device(*n);
    });
}

void PnpManager::power_down(DeviceNode& node) {
    Device* d = node.fdo.get();
    if (!d || d->state != DeviceState::Started)
        return;
    stop_queues(d, WdfRequestStopActionSuspend);
    auto& pnpcb = d->init.pnp;
    if (pnpcb.EvtDeviceD0ExitPreInterruptsDisabled)
        pnpcb.EvtDeviceD0ExitPreInterruptsDisabled(d->wdf(), WdfPowerDeviceD3);
    enable_interrupts(d, false);
    if (pnpcb.EvtDeviceD0Exit)
        pnpcb.EvtDeviceD0Exit(d->wdf(), WdfPowerDeviceD3);
    node.pci->set_powered(false);
    d->state = DeviceState::LowPower;
}

void PnpManager::power_up(DeviceNode& node) {
    Device* d = node.fdo.get();
    if (!d || d->state != DeviceState::LowPower)
        return;
    node.pci->set_powered(true);
    auto& pnpcb = d->init.pnp;
    if (pnpcb.EvtDeviceD0Entry)
        pnpcb.EvtDeviceD0Entry(d->wdf(), WdfPowerDeviceD3);
    enable_interrupts(d, true);
    if (pnpcb.EvtDeviceD0EntryPostInterruptsEnabled)
        pnpcb.EvtDeviceD0EntryPostInterruptsEnabled(d->wdf(), WdfPowerDeviceD3);
    d->state = DeviceState::Started;
    resume_queues(d);
}

void PnpManager::shutdown() {
    run([&] {
        for (auto& n : nodes_) {
            n->pci->set_presence_callback(nullptr);
            remove_node(*n, false);
        }
    });
    io_close_all();
    run([&] {
        for (auto& n : nodes_)
            delete_device(*n);
        unload_driver();
    });
    thread_.reset();
}

namespace test {

NTSTATUS boot(std::shared_ptr<sim::Machine> machine, const std::string& driver_path) {
    shutdown();
    std::lock_guard guard(boot_lock());
    running() = std::make_unique<PnpManager>(std::move(machine), driver_path);
    return running()->boot();
}

void shutdown() {
    std::unique_ptr<PnpManager> old;
    {
        std::lock_guard guard(boot_lock());
        if (!running())
            return;
        running()->shutdown();
        old = std::move(running());
    }
    old.reset();
    reset_object_table();
    namespace_reset();
    registers_reset();
    bus_map_reset();
}

bool driver_loaded() {
    return pnp() && pnp()->driver();
}

bool device_started(size_t index) {
    DeviceNode* n = pnp() ? pnp()->node(index) : nullptr;
    return n && n->started && n->fdo && n->fdo->state == DeviceState::Started;
}

bool wait_idle(size_t index, unsigned timeout_ms) {
    DeviceNode* n = pnp() ? pnp()->node(index) : nullptr;
    return !n || !n->fdo || n->fdo->activity.wait_idle(timeout_ms);
}

void wait_pnp_idle() {
    if (pnp())
        pnp()->wait_idle();
}

void surprise_remove(size_t index) {
    if (PnpManager* p = pnp())
        p->run([&] {
            if (DeviceNode* n = p->node(index))
                p->remove_node(*n, true);
        });
}

void arrive(size_t index) {
    if (PnpManager* p = pnp())
        p->run([&] {
            if (DeviceNode* n = p->node(index))
                p->start_node(*n);
        });
}

void power_down(size_t index) {
    if (PnpManager* p = pnp())
        p->run([&] {
            if (DeviceNode* n = p->node(index))
                p->power_down(*n);
        });
}

void power_up(size_t index) {
    if (PnpManager* p = pnp())
        p->run([&] {
            if (DeviceNode* n = p->node(index))
                p->power_up(*n);
        });
}

} // namespace test
} // namespace velm::kernel
