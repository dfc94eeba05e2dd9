// Framework work items: callbacks at passive level on the system worker threads.
#include "irql.h"
#include "wdf_device.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace velm::kernel {
namespace {

// System worker threads: one more is started whenever all are busy, so that a work item waiting
// for another never waits forever.
class WorkerPool {
public:
    void post(std::function<void()> work) {
        std::lock_guard guard(lock_);
        work_.push_back(std::move(work));
        if (idle_ == 0) {
            std::thread([this] { run(); }).detach();
            idle_++;
        }
        wake_.notify_one();
    }

private:
    void run() {
        set_irql(PASSIVE_LEVEL);
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return !work_.empty(); });
            auto work = std::move(work_.front());
            work_.pop_front();
            idle_--;
            guard.unlock();
            work();
            guard.lock();
            idle_++;
        }
    }
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    int idle_ = 0;
};

WorkerPool& pool() {
    static auto* p = new WorkerPool;
    return *p;
}

class WorkItem final : public WdfObject {
public:
    WorkItem() : WdfObject(WdfType::WorkItem) {}
    void teardown() override { flush(); }
    void flush() {
        std::unique_lock guard(lock);
        done.wait(guard, [&] { return !queued || runner == std::this_thread::get_id(); });
    }
    WDF_WORKITEM_CONFIG config{};
    Device* device = nullptr;
    std::mutex lock;
    std::condition_variable done;
    bool queued = false; // queued or running
    std::thread::id runner;
    WDFWORKITEM wdf() const { return static_cast<WDFWORKITEM>(static_cast<void*>(handle)); }
};

} // namespace
} // namespace velm::kernel

using namespace velm::kernel;

NTSTATUS NTAPI WdfWorkItemCreate(PWDF_WORKITEM_CONFIG Config, PWDF_OBJECT_ATTRIBUTES Attributes,
                                 WDFWORKITEM* WorkItemHandle) {
    if (!Config || !Config->EvtWorkItemFunc || !Attributes || !Attributes->ParentObject)
        return STATUS_INVALID_PARAMETER;
    auto item = std::make_shared<WorkItem>();
    item->config = *Config;
    NTSTATUS status = register_object(item, Attributes, nullptr);
    if (!NT_SUCCESS(status))
        return status;
    item->device = item->owning_device();
    if (!item->device) {
        delete_object(item.get());
        return STATUS_INVALID_PARAMETER;
    }
    *WorkItemHandle = item->wdf();
    return STATUS_SUCCESS;
}

void NTAPI WdfWorkItemEnqueue(WDFWORKITEM WorkItemHandle) {
    auto* item = resolve_as<WorkItem>(WorkItemHandle, "WdfWorkItemEnqueue");
    if (!item)
        return;
    {
        std::lock_guard guard(item->lock);
        if (item->queued)
            return;
        item->queued = true;
    }
    std::shared_ptr<WdfObject> keep = item->shared_from_this();
    Device* device = item->device;
    // An item that deletes itself in its callback is no longer flushed by its device's deletion:
    // the device's memory stays until the worker has ended the device's activity.
    std::shared_ptr<WdfObject> keep_device = device->shared_from_this();
    device->activity.begin();
    pool().post([item, keep, device, keep_device] {
        {
            std::lock_guard guard(item->lock);
            item->runner = std::this_thread::get_id();
        }
        item->config.EvtWorkItemFunc(item->wdf()); // may delete the item
        {
            // Idle and done at once, so that a flush that sees the item done finds no activity.
            std::lock_guard guard(item->lock);
            item->queued = false;
            item->runner = {};
            device->activity.end();
        }
        item->done.notify_all();
    });
}

WDFOBJECT NTAPI WdfWorkItemGetParentObject(WDFWORKITEM WorkItemHandle) {
    auto* item = resolve_as<WorkItem>(WorkItemHandle, "WdfWorkItemGetParentObject");
    return item && item->parent ? item->parent->handle : nullptr;
}

void NTAPI WdfWorkItemFlush(WDFWORKITEM WorkItemHandle) {
    if (auto* item = resolve_as<WorkItem>(WorkItemHandle, "WdfWorkItemFlush"))
        item->flush();
}
