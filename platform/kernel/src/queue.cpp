// Framework I/O queues: sequential, parallel and manual dispatch, forwarding, stop and purge.
#include "checker.h"
#include "irql.h"
#include "wdf_device.h"

using namespace velm::kernel;

namespace velm::kernel {

// Moves requests from a queue's pending list to the driver and keeps track of who holds them.
// insert adds a request and schedules a pass; dispatch_pass moves requests from pending to owned
// under the device's io_lock and calls deliver without it. Requests go out only while dispatching
// is set and power_stopped is clear, while accepting decides whether new ones get in. The Wdf
// functions below create queues, change these flags, or let the driver fetch a request itself.
NTSTATUS Queue::insert(Request* request, bool at_head) {
    {
        std::lock_guard guard(device->io_lock);
        if (!accepting)
            return STATUS_INVALID_DEVICE_STATE;
        request->queue = this;
        request->place = RequestPlace::InQueue;
        if (at_head)
            pending.push_front(request);
        else
            pending.push_back(request);
    }
    // Looked at after the insertion, so a cancel that came before the request had its place in
    // this queue still takes effect.
    if (request->cancelled) // cancelled on its way in
        request->cancel();
    schedule_dispatch();
    return STATUS_SUCCESS;
}

// A manual queue hands out nothing by itself; its driver calls WdfIoQueueRetrieveNextRequest.
void Queue::schedule_dispatch() {
    if (config.DispatchType == WdfIoQueueDispatchManual)
        return;
    device->run_synchronized_or_defer([this] { dispatch_pass(); });
}

// Hands out requests until none may go. A nested call doesn't recurse: it sets again_ and leaves,
// and the outer loop looks at the queue once more before it ends.
void Queue::dispatch_pass() {
    if (busy_) { // a completion inside a callback of a device without scope
        again_ = true;
        return;
    }
    busy_ = true;
    for (;;) {
        Request* next = nullptr;
        {
            std::lock_guard guard(device->io_lock);
            // A sequential queue waits until owned is empty. With A and B pending, A goes out and
            // B stays until A has left owned; a parallel queue sends both.
            bool can = dispatching && !power_stopped && !pending.empty() &&
                       !(config.DispatchType == WdfIoQueueDispatchSequential && !owned.empty());
            if (can) {
                next = pending.front();
                pending.pop_front();
                next->place = RequestPlace::Driver;
                owned.insert(next);
            }
        }
        if (!next) {
            if (again_) {
                again_ = false;
                continue;
            }
            break;
        }
        // Called without io_lock, because the driver's callback may call queue functions that take
        // it.
        deliver(next);
    }
    busy_ = false;
}

// Picks the callback for the request's major code and falls back to EvtIoDefault. If neither is
// set, the request is completed with an error, so it doesn't stay in owned with nobody to finish
// it.
void Queue::deliver(Request* r) {
    WDFQUEUE q = wdf();
    WDFREQUEST h = r->wdf();
    size_t out = r->output_length, in = r->input_length;
    switch (r->major) {
    case IRP_MJ_DEVICE_CONTROL:
        if (config.EvtIoDeviceControl)
            return config.EvtIoDeviceControl(q, h, out, in, r->code);
        break;
    case IRP_MJ_INTERNAL_DEVICE_CONTROL:
        if (config.EvtIoInternalDeviceControl)
            return config.EvtIoInternalDeviceControl(q, h, out, in, r->code);
        break;
    case IRP_MJ_READ:
        if (config.EvtIoRead)
            return config.EvtIoRead(q, h, r->output_length);
        break;
    case IRP_MJ_WRITE:
        if (config.EvtIoWrite)
            return config.EvtIoWrite(q, h, r->input_length);
        break;
    default:
        break;
    }
    if (config.EvtIoDefault)
        return config.EvtIoDefault(q, h);
    r->complete(STATUS_INVALID_DEVICE_REQUEST, 0);
}

} // namespace velm::kernel

NTSTATUS NTAPI WdfIoQueueCreate(WDFDEVICE DeviceHandle, PWDF_IO_QUEUE_CONFIG Config,
                                PWDF_OBJECT_ATTRIBUTES Attributes, WDFQUEUE* QueueHandle) {
    Device* device = resolve_as<Device>(DeviceHandle, "WdfIoQueueCreate");
    if (!device || !Config)
        return STATUS_INVALID_PARAMETER;
    // A device has at most one default queue, so a second one is refused before anything is
    // created.
    if (Config->DefaultQueue && device->default_queue)
        return STATUS_OBJECT_NAME_COLLISION;
    auto queue = std::make_shared<Queue>();
    queue->device = device;
    queue->config = *Config;
    // Everything except WdfFalse, the default setting included, makes the queue power-managed.
    queue->power_managed = Config->PowerManaged != WdfFalse;
    // A power-managed queue made before the device has started stays quiet until resume_queues
    // sets dispatching.
    queue->dispatching = device->state == DeviceState::Started || !queue->power_managed;
    NTSTATUS status = register_object(queue, Attributes, device);
    if (!NT_SUCCESS(status))
        return status;
    {
        // The device learns of the queue only after the registration has succeeded, so a failure
        // leaves no pointer to a dead queue behind.
        std::lock_guard guard(device->io_lock);
        device->queues.push_back(queue.get());
        if (Config->DefaultQueue)
            device->default_queue = queue.get();
    }
    if (QueueHandle)
        *QueueHandle = queue->wdf();
    return STATUS_SUCCESS;
}

WDFDEVICE NTAPI WdfIoQueueGetDevice(WDFQUEUE QueueHandle) {
    Queue* q = resolve_as<Queue>(QueueHandle, "WdfIoQueueGetDevice");
    return q ? q->device->wdf() : nullptr;
}

WDFQUEUE NTAPI WdfDeviceGetDefaultQueue(WDFDEVICE DeviceHandle) {
    Device* device = resolve_as<Device>(DeviceHandle, "WdfDeviceGetDefaultQueue");
    return device && device->default_queue ? device->default_queue->wdf() : nullptr;
}

NTSTATUS NTAPI WdfDeviceConfigureRequestDispatching(WDFDEVICE DeviceHandle, WDFQUEUE QueueHandle,
                                                    ULONG RequestType) {
    Device* device = resolve_as<Device>(DeviceHandle, "WdfDeviceConfigureRequestDispatching");
    Queue* q = resolve_as<Queue>(QueueHandle, "WdfDeviceConfigureRequestDispatching");
    if (!device || !q)
        return STATUS_INVALID_PARAMETER;
    std::lock_guard guard(device->io_lock);
    // A later call for the same request type replaces the earlier queue.
    device->dispatching[(int)RequestType] = q;
    return STATUS_SUCCESS;
}

void NTAPI WdfIoQueueStart(WDFQUEUE QueueHandle) {
    Queue* q = resolve_as<Queue>(QueueHandle, "WdfIoQueueStart");
    if (!q)
        return;
    {
        std::lock_guard guard(q->device->io_lock);
        // Also undoes a purge, which had closed the queue to new requests. power_stopped isn't
        // touched, so a queue stopped for a power-down still waits for resume_queues.
        q->accepting = true;
        q->dispatching = true;
    }
    q->schedule_dispatch();
}

namespace {

// A plain stop only ends the dispatching: new requests still come in and wait. A purge also
// refuses new ones and cancels the pending ones.
void stop_queue(Queue* q, bool purge) {
    std::vector<Request*> cancelled;
    {
        std::lock_guard guard(q->device->io_lock);
        q->dispatching = false;
        if (purge) {
            q->accepting = false;
            cancelled.assign(q->pending.begin(), q->pending.end());
        }
    }
    for (Request* r : cancelled)
        r->cancel();
    if (purge) {
        std::vector<Request*> owned;
        {
            std::lock_guard guard(q->device->io_lock);
            owned.assign(q->owned.begin(), q->owned.end());
        }
        // Only requests with a cancel routine can be taken back from the driver; the others stay
        // with it until it completes them.
        for (Request* r : owned)
            if (r->cancel_routine.load())
                r->cancel();
    }
}

} // namespace

void NTAPI WdfIoQueueStop(WDFQUEUE QueueHandle, PFN_WDF_IO_QUEUE_STATE StopComplete,
                          WDFCONTEXT Context) {
    Queue* q = resolve_as<Queue>(QueueHandle, "WdfIoQueueStop");
    if (!q)
        return;
    stop_queue(q, false);
    if (StopComplete)
        StopComplete(QueueHandle, Context);
}

void NTAPI WdfIoQueueStopSynchronously(WDFQUEUE QueueHandle) {
    WdfIoQueueStop(QueueHandle, nullptr, nullptr);
}

void NTAPI WdfIoQueuePurge(WDFQUEUE QueueHandle, PFN_WDF_IO_QUEUE_STATE PurgeComplete,
                           WDFCONTEXT Context) {
    Queue* q = resolve_as<Queue>(QueueHandle, "WdfIoQueuePurge");
    if (!q)
        return;
    stop_queue(q, true);
    if (PurgeComplete)
        PurgeComplete(QueueHandle, Context);
}

void NTAPI WdfIoQueuePurgeSynchronously(WDFQUEUE QueueHandle) {
    WdfIoQueuePurge(QueueHandle, nullptr, nullptr);
}

NTSTATUS NTAPI WdfIoQueueRetrieveNextRequest(WDFQUEUE QueueHandle, WDFREQUEST* OutRequest) {
    Queue* q = resolve_as<Queue>(QueueHandle, "WdfIoQueueRetrieveNextRequest");
    if (!q || !OutRequest)
        return STATUS_INVALID_PARAMETER;
    std::lock_guard guard(q->device->io_lock);
    if (q->pending.empty())
        return STATUS_NO_MORE_ENTRIES;
    // The same hand-over as in dispatch_pass: once in owned, the request is seen by stop_queues
    // and by a purge.
    Request* r = q->pending.front();
    q->pending.pop_front();
    r->place = RequestPlace::Driver;
    q->owned.insert(r);
    *OutRequest = r->wdf();
    return STATUS_SUCCESS;
}
