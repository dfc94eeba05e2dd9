// The PnP manager: the running kernel, its thread, boot, the devices' presence changes and
// shutdown, and the test entry points that drive them. The driver's loading, a device node's life
// cycle, power and the queues' stop and resume have files of their own (pnp_*.cpp).
#include "pnp.h"

#include "bus_map.h"
#include "io_manager.h"
#include "machine_lookup.h"
#include "object_namespace.h"

#include "velm/kernel/test_api.h"
#include "velm/sim/bus.h"

#include <future>

namespace velm::kernel {
void registers_reset();

namespace {

std::mutex& boot_lock() {
    static auto* m = new std::mutex;
    return *m;
}
// The pointer's holder is not destroyed at exit, so a running kernel is torn down only through
// test::shutdown.
std::unique_ptr<PnpManager>& running() {
    static auto* p = new std::unique_ptr<PnpManager>;
    return *p;
}

} // namespace

// Takes no lock, so it can be called while boot_lock is held during a boot.
PnpManager* pnp() {
    return running().get();
}

PnpManager* ensure_booted() {
    std::lock_guard guard(boot_lock());
    if (!running()) {
        auto manager = std::make_unique<PnpManager>(machine_from_simulation(), "");
        // Stored before boot() runs, so that code called during the boot already finds this
        // manager through pnp().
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
    // Already on the PnP thread, the work runs at once; queueing it and waiting would block the
    // thread on itself.
    if (thread_->on_worker()) {
        work();
        return;
    }
    std::promise<void> done;
    auto f = done.get_future();
    // Capturing by reference works because this frame waits until the work is done.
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
        // All nodes exist before the first one starts. The callback is set before presence is
        // read, so a change in between is not missed; if both notice the same arrival, on_presence
        // sees the node started and does nothing.
        for (auto& node : nodes_) {
            size_t index = node->index;
            node->pci->set_presence_callback([this, index](bool present) {
                // Posted, not run, so the thread that reports the change does not wait for the
                // start or removal.
                post([this, index, present] { on_presence(index, present); });
            });
            if (node->pci->present())
                start_node(*node);
        }
        // A machine without devices boots successfully; with devices, a driver must have been
        // loaded by now.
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

// The order matters: callbacks are cleared and nodes removed, then the files are closed, and only
// then are the devices deleted and the driver unloaded. The files close on the calling thread,
// outside both runs. Afterwards thread_ is gone, so run and post must not be called again.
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
    // Must come before the guard: shutdown takes boot_lock itself, and the mutex is not recursive.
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
        // The manager stays in running() until its shutdown is over, so pnp() still finds it
        // meanwhile.
        running()->shutdown();
        old = std::move(running());
    }
    // Destroyed after the lock is released. The kernel-wide tables are cleared last, so the next
    // boot starts with empty ones.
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
    // True at once when there is no kernel, node or device to wait for; otherwise the activity's
    // own answer within the timeout.
    return !n || !n->fdo || n->fdo->activity.wait_idle(timeout_ms);
}

void wait_pnp_idle() {
    if (pnp())
        pnp()->wait_idle();
}

// Like the three calls below, it returns once the sequence has run, unlike a presence callback,
// which only posts it.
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
