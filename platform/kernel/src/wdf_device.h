// The framework's device model: driver, devices, queues, requests, file objects, interrupts,
// and the PnP node that stands for one PCI device of the machine.
#pragma once

#include "sync_lock.h"
#include "wdf_object.h"

#include "velm/win32/devio.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velm::sim {
class PciDevice;
}

namespace velm::kernel {

class Device;
class DeviceNode;
class Driver;
class FileObject;
class Queue;
class Request;

} // namespace velm::kernel

struct WDFDEVICE_INIT {
    bool pdo = false;
    velm::kernel::DeviceNode* node = nullptr; // function device: the PnP node
    velm::kernel::Device* parent = nullptr;   // child device: its parent
    WDF_PNPPOWER_EVENT_CALLBACKS pnp{};
    WDF_FILEOBJECT_CONFIG file{};
    WDF_OBJECT_ATTRIBUTES file_attributes{};
    bool file_attributes_set = false;
    PFN_WDF_IO_IN_CALLER_CONTEXT in_caller_context = nullptr;
    std::u16string name;
    WDF_DEVICE_IO_TYPE io_type = WdfDeviceIoBuffered;
    DEVICE_TYPE device_type = FILE_DEVICE_UNKNOWN;
    std::u16string device_id, instance_id;
    std::vector<std::u16string> hardware_ids, compatible_ids;
};

namespace velm::kernel {

class Driver final : public WdfObject {
public:
    Driver() : WdfObject(WdfType::Driver) {}
    WDF_DRIVER_CONFIG config{};
    DRIVER_OBJECT* wdm = nullptr;
    std::u16string registry_path;
};

enum class DeviceState { Added, Started, LowPower, Removed };

struct InterfaceRef {
    GUID guid;
    std::u16string reference;
    std::u16string link; // "\??\..."
};

class Device final : public WdfObject {
public:
    Device();
    ~Device() override;
    void teardown() override;

    WDFDEVICE_INIT init;
    Driver* driver = nullptr;
    DeviceNode* node = nullptr;
    DEVICE_OBJECT wdm{};
    std::unique_ptr<SyncLock> sync; // null without device scope
    Activity activity;
    std::unique_ptr<Executor> dpc;

    std::mutex io_lock; // queues, request ownership, open files
    std::condition_variable io_changed;
    std::vector<Queue*> queues;
    Queue* default_queue = nullptr;
    std::map<int, Queue*> dispatching;
    std::vector<class Interrupt*> interrupts;
    std::set<FileObject*> files;
    std::vector<std::u16string> links;
    std::vector<InterfaceRef> interfaces;
    std::vector<Device*> static_children;
    bool missing = false;
    ULONG alignment = 0;
    DeviceState state = DeviceState::Added;
    WDF_DEVICE_PNP_CAPABILITIES pnp_caps{};

    // Runs `work` the way the device's callbacks run: under its lock when it has device scope.
    void run_synchronized(const std::function<void()>& work);
    void run_synchronized_or_defer(std::function<void()> work);
    bool device_scope() const { return sync != nullptr; }
    WDFDEVICE wdf() const { return static_cast<WDFDEVICE>(static_cast<void*>(handle)); }
};

class Queue final : public WdfObject {
public:
    Queue() : WdfObject(WdfType::Queue) {}
    Device* device = nullptr;
    WDF_IO_QUEUE_CONFIG config{};
    bool power_managed = true;
    bool accepting = true;   // false after a purge
    bool dispatching = true; // false while stopped
    bool power_stopped = false;
    std::deque<Request*> pending; // guarded by device->io_lock
    std::set<Request*> owned;     // delivered to the driver and not completed

    // Adds a request: STATUS_INVALID_DEVICE_STATE when the queue no longer accepts requests.
    NTSTATUS insert(Request* request, bool at_head = false);
    void schedule_dispatch();
    WDFQUEUE wdf() const { return static_cast<WDFQUEUE>(static_cast<void*>(handle)); }

private:
    void dispatch_pass();
    void deliver(Request* request);
    bool busy_ = false;
    bool again_ = false;
};

enum class RequestPlace { None, InQueue, Driver, Done };

class Request final : public WdfObject {
public:
    Request() : WdfObject(WdfType::Request) {}
    ~Request() override;

    Device* device = nullptr;
    std::shared_ptr<FileObject> file;
    UCHAR major = IRP_MJ_DEVICE_CONTROL;
    ULONG code = 0;
    std::vector<UCHAR> system_buffer;
    ULONG input_length = 0, output_length = 0;
    const void* user_input = nullptr;
    void* user_output = nullptr;
    PMDL mdl = nullptr;
    bool output_in_system_buffer = false;
    KPROCESSOR_MODE mode = UserMode;
    uint64_t id = 0;
    win32::DeviceIoCompletion* sink = nullptr;
    std::function<void(NTSTATUS, ULONG_PTR)> kernel_sink;

    std::atomic<PFN_WDF_REQUEST_CANCEL> cancel_routine{nullptr};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> completed{false};
    NTSTATUS status = STATUS_SUCCESS;
    ULONG_PTR information = 0;
    Queue* queue = nullptr; // guarded by device->io_lock
    RequestPlace place = RequestPlace::None;
    bool stop_acknowledged = false;
    // On its caller's thread, before the driver queued or kept it (guarded by device->io_lock);
    // a removal meanwhile leaves its judgement to the end of that step.
    bool presenting = false;
    bool judge_when_presented = false;
    WDFMEMORY input_memory = nullptr, output_memory = nullptr;
    struct WdmIrp {
        IRP irp;
        IO_STACK_LOCATION stack;
    };
    std::unique_ptr<WdmIrp> wdm_irp; // built on the first WdfRequestWdmGetIrp

    void complete(NTSTATUS final_status, ULONG_PTR final_information);
    void cancel();
    WDFREQUEST wdf() const { return static_cast<WDFREQUEST>(static_cast<void*>(handle)); }
};

class FileObject final : public WdfObject {
public:
    FileObject() : WdfObject(WdfType::FileObject) {}
    Device* device = nullptr;
    std::u16string name;
    UNICODE_STRING name_string{};
    FILE_OBJECT wdm{};
    uint64_t id = 0;
    std::map<uint64_t, Request*> pending; // guarded by device->io_lock
    bool closing = false;
    WDFFILEOBJECT wdf() const { return static_cast<WDFFILEOBJECT>(static_cast<void*>(handle)); }
};

// Invokes a driver callback at the level and under the lock of the device's callbacks.
template <class F> void call_serialized(Device* device, F&& f) {
    device->run_synchronized(std::function<void()>(std::forward<F>(f)));
}

} // namespace velm::kernel
