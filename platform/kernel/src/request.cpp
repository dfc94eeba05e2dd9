// Framework requests: buffers, completion exactly once, cancellation, forwarding, stop
// acknowledgement.
#include "checker.h"
#include "irql.h"
#include "wdf_device.h"

#include <algorithm>
#include <cstring>

namespace velm::kernel {

// Takes framework requests through their life: buffer access, moves between queues, cancellation
// and a single completion. The request's place (in a queue, with the driver, or done) and the
// queues' pending and owned collections change together under the device's io_lock. Two atomic
// exchanges settle the races: the first caller to set the completed flag finishes the request, and
// whoever takes the cancel routine out of its slot decides whether it runs. The Wdf entry points
// resolve a handle to the request, check its state and act on it. Queue inserts, callbacks and
// completion sinks are called after the lock is released. The MDL is freed by completion, or by
// the destructor if that never happened.
Request::~Request() {
    if (mdl)
        IoFreeMdl(mdl); // unlocks the pages
}

// Winning the completed flag comes first; what follows runs once per request. The order then
// matters: leave the queue, copy the output, free the MDL, retire the handle, tell the sinks, and
// finally let the queue deliver more.
void Request::complete(NTSTATUS final_status, ULONG_PTR final_information) {
    bool expected = false;
    if (!completed.compare_exchange_strong(expected, true)) {
        report(test::ReportKind::DoubleCompletion, "request completed twice");
        return;
    }
    // Emptying the slot also stops a later cancel from calling the routine on a finished request.
    // The completion itself still goes ahead after the report.
    if (cancel_routine.exchange(nullptr))
        report(test::ReportKind::CompletedWhileCancelable,
               "request completed while still marked cancelable");
    // Holds the request until the function returns, because the steps below take it out of the
    // file's pending collection and retire its handle, while members are still read afterwards.
    std::shared_ptr<WdfObject> keep = shared_from_this();
    status = final_status;
    information = final_information;
    Queue* owner = nullptr;
    {
        std::lock_guard guard(device->io_lock);
        // Only a request the driver held makes its queue the owner to be dispatched again at the
        // end. One still waiting in the queue was not occupying the driver, so it is just removed.
        if (place == RequestPlace::Driver && queue) {
            queue->owned.erase(this);
            owner = queue;
        } else if (place == RequestPlace::InQueue && queue) {
            std::erase(queue->pending, this);
        }
        // Forwarding and requeueing insist on the Driver place, so from here on they refuse the
        // request.
        place = RequestPlace::Done;
        if (file)
            file->pending.erase(id);
    }
    device->io_changed.notify_all();
    // Buffered output goes back to the caller, also with a warning status, never with an error.
    if (output_in_system_buffer && user_output && !NT_ERROR(final_status)) {
        // The driver's byte count is limited to the caller's buffer: information 100 with an
        // output length of 64 copies 64 bytes.
        size_t n = std::min<size_t>(final_information, output_length);
        if (n) // an empty system buffer has no data pointer
            std::memcpy(user_output, system_buffer.data(), n);
    }
    // The reported count gets the same limit as the copy, so the caller is not told of more bytes
    // than its buffer holds. This applies to error statuses too, where nothing was copied.
    if (output_in_system_buffer)
        information = std::min<ULONG_PTR>(information, output_length);
    // Clearing the pointer after the free keeps the destructor from freeing the same MDL again.
    if (mdl) {
        IoFreeMdl(mdl); // the pages leave the bus map before the caller sees the completion
        mdl = nullptr;
    }
    // Once retired, the handle is recognised by request_to_complete, which reports a second
    // completion without resolving the object.
    retire_handle(handle);
    // The sinks run after the output copy and the MDL release, and without io_lock held, so the
    // results are in place when the caller hears of them.
    if (sink)
        sink->completed(status, information);
    if (kernel_sink)
        kernel_sink(status, information);
    // A sequential queue hands the driver one request at a time, so the end of this one is what
    // allows the next delivery.
    if (owner && owner->config.DispatchType == WdfIoQueueDispatchSequential)
        owner->schedule_dispatch();
}

// A queued request is pulled out and cancelled on the queue's behalf; one held by the driver is
// cancelled through its cancel routine, if one is set.
void Request::cancel() {
    // Set before the routine is looked up. Marking cancelable works in the opposite order, storing
    // the routine and then reading this flag, so a cancel that arrives between those steps is
    // still noticed.
    cancelled = true;
    std::shared_ptr<WdfObject> keep = shared_from_this();
    Queue* in_queue = nullptr;
    {
        std::lock_guard guard(device->io_lock);
        // Moving the request from pending to owned stops the queue from delivering it, and lets
        // complete() later release it like any request the driver holds.
        if (place == RequestPlace::InQueue && queue) {
            std::erase(queue->pending, this);
            place = RequestPlace::Driver;
            in_queue = queue;
            queue->owned.insert(this);
        }
    }
    if (in_queue) {
        auto on_queue = in_queue->config.EvtIoCanceledOnQueue;
        // The callback may be deferred past the return of this function, so the lambda captures
        // the shared reference as well as the raw pointer. Without a queue callback the request is
        // completed here with STATUS_CANCELLED; with one, completing it is left to the driver.
        device->run_synchronized_or_defer([this, keep, in_queue, on_queue] {
            if (on_queue)
                on_queue(in_queue->wdf(), wdf());
            else
                complete(STATUS_CANCELLED, 0);
        });
        // The cancel routine is not consulted for a request that was cancelled on its queue.
        return;
    }
    // Whoever gets the non-null pointer out of the slot owns the call. If completion or unmarking
    // emptied it first, nothing is run here.
    PFN_WDF_REQUEST_CANCEL routine = cancel_routine.exchange(nullptr);
    if (routine)
        device->run_synchronized_or_defer([this, keep, routine] { routine(wdf()); });
}

} // namespace velm::kernel

using namespace velm::kernel;

namespace {

// Yields null when the handle does not resolve to a request, so each caller needs its own failure
// value. The API name is passed along for the lookup.
Request* request_of(WDFREQUEST handle, const char* api) {
    return resolve_as<Request>(handle, api);
}

// The request behind a handle being completed; a completed one is reported once, as completed
// twice, not also as a bad handle.
Request* request_to_complete(WDFREQUEST handle) {
    if (handle_retired((WDFOBJECT)(void*)handle)) {
        report(test::ReportKind::DoubleCompletion, "request completed twice");
        return nullptr;
    }
    return request_of(handle, "WdfRequestComplete");
}

// Output parameters are written only on success, and either may be null.
NTSTATUS input_buffer(Request* r, size_t minimum, PVOID* buffer, size_t* length) {
    void* p = nullptr;
    size_t n = 0;
    if (r->major == IRP_MJ_DEVICE_CONTROL || r->major == IRP_MJ_INTERNAL_DEVICE_CONTROL) {
        // The low two bits of a control code select the transfer method. Buffered and both direct
        // methods keep their input in the system buffer; METHOD_NEITHER has only the caller's raw
        // pointer, which the unsafe variants return.
        ULONG method = r->code & 3;
        if (method == METHOD_NEITHER)
            return STATUS_INVALID_DEVICE_REQUEST;
        p = r->system_buffer.data();
        n = r->input_length;
    } else if (r->major == IRP_MJ_WRITE) {
        // A write with an MDL uses the mapped pages; without one the data was placed in the system
        // buffer.
        p = r->mdl ? MmGetSystemAddressForMdlSafe(r->mdl, NormalPagePriority)
                   : r->system_buffer.data();
        n = r->input_length;
    } else {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    // An empty buffer fails even when the minimum is 0, so success guarantees at least one byte.
    if (n == 0 || n < minimum)
        return STATUS_BUFFER_TOO_SMALL;
    if (buffer)
        *buffer = p;
    if (length)
        *length = n;
    return STATUS_SUCCESS;
}

NTSTATUS output_buffer(Request* r, size_t minimum, PVOID* buffer, size_t* length) {
    void* p = nullptr;
    size_t n = r->output_length;
    if (r->major == IRP_MJ_DEVICE_CONTROL || r->major == IRP_MJ_INTERNAL_DEVICE_CONTROL) {
        ULONG method = r->code & 3;
        if (method == METHOD_NEITHER)
            return STATUS_INVALID_DEVICE_REQUEST;
        // For METHOD_BUFFERED this is the same memory input_buffer returns, so a driver must read
        // its input before it writes output over it.
        if (method == METHOD_BUFFERED)
            p = r->system_buffer.data();
        else if (r->mdl)
            p = MmGetSystemAddressForMdlSafe(r->mdl, NormalPagePriority);
    } else if (r->major == IRP_MJ_READ) {
        p = r->mdl ? MmGetSystemAddressForMdlSafe(r->mdl, NormalPagePriority)
                   : r->system_buffer.data();
    } else {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    // The pointer is checked too: a direct control request without an MDL leaves it null and fails
    // here, whatever its length.
    if (n == 0 || n < minimum || !p)
        return STATUS_BUFFER_TOO_SMALL;
    if (buffer)
        *buffer = p;
    if (length)
        *length = n;
    return STATUS_SUCCESS;
}

// A caller's buffer of a METHOD_NEITHER request, as the caller passed it.
NTSTATUS unsafe_user_buffer(Request* r, void* user, ULONG length, size_t minimum, PVOID* buffer,
                            size_t* out_length) {
    // The other methods have a system buffer or an MDL, so the raw pointer is refused for them.
    // What comes back is neither probed nor mapped; that remains the driver's task.
    if ((r->code & 3) != METHOD_NEITHER)
        return STATUS_INVALID_DEVICE_REQUEST;
    if (length == 0 || length < minimum)
        return STATUS_BUFFER_TOO_SMALL;
    *buffer = user;
    if (out_length)
        *out_length = length;
    return STATUS_SUCCESS;
}

// A framework memory object over one of a request's buffers, ending with the request.
NTSTATUS memory_over(WDFREQUEST request, PVOID buffer, size_t length, WDFMEMORY* memory) {
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT(&attributes);
    attributes.ParentObject = (WDFOBJECT)(void*)request;
    return WdfMemoryCreatePreallocated(&attributes, buffer, length, memory);
}

} // namespace

void NTAPI WdfRequestCompleteWithInformation(WDFREQUEST Request, NTSTATUS Status,
                                             ULONG_PTR Information) {
    if (auto* r = request_to_complete(Request))
        r->complete(Status, Information);
}

void NTAPI WdfRequestComplete(WDFREQUEST Request, NTSTATUS Status) {
    // Uses whatever WdfRequestSetInformation stored earlier as the byte count, whereas
    // WdfRequestCompleteWithInformation replaces it.
    if (auto* r = request_to_complete(Request))
        r->complete(Status, r->information);
}

// The priority boost has no effect here.
void NTAPI WdfRequestCompleteWithPriorityBoost(WDFREQUEST Request, NTSTATUS Status, CCHAR) {
    WdfRequestComplete(Request, Status);
}

void NTAPI WdfRequestSetInformation(WDFREQUEST Request, ULONG_PTR Information) {
    if (auto* r = request_of(Request, "WdfRequestSetInformation"))
        r->information = Information;
}

ULONG_PTR NTAPI WdfRequestGetInformation(WDFREQUEST Request) {
    auto* r = request_of(Request, "WdfRequestGetInformation");
    return r ? r->information : 0;
}

NTSTATUS NTAPI WdfRequestGetStatus(WDFREQUEST Request) {
    auto* r = request_of(Request, "WdfRequestGetStatus");
    // The stored status counts only after completion; before that the answer is STATUS_PENDING.
    return r ? (r->completed ? r->status : STATUS_PENDING) : STATUS_INVALID_HANDLE;
}

void NTAPI WdfRequestGetParameters(WDFREQUEST Request, PWDF_REQUEST_PARAMETERS Parameters) {
    auto* r = request_of(Request, "WdfRequestGetParameters");
    if (!r || !Parameters)
        return;
    WDF_REQUEST_PARAMETERS_INIT(Parameters);
    // The cast works because the framework's request types for read, write and device control
    // share the values of the IRP major codes.
    Parameters->Type = (WDF_REQUEST_TYPE)r->major;
    switch (r->major) {
    case IRP_MJ_DEVICE_CONTROL:
    case IRP_MJ_INTERNAL_DEVICE_CONTROL:
        Parameters->Parameters.DeviceIoControl.OutputBufferLength = r->output_length;
        Parameters->Parameters.DeviceIoControl.InputBufferLength = r->input_length;
        Parameters->Parameters.DeviceIoControl.IoControlCode = r->code;
        Parameters->Parameters.DeviceIoControl.Type3InputBuffer = const_cast<void*>(r->user_input);
        break;
    case IRP_MJ_READ:
        // Read data flows to the caller, so the read length is the output length; a write takes
        // the input length for the mirrored reason.
        Parameters->Parameters.Read.Length = r->output_length;
        break;
    case IRP_MJ_WRITE:
        Parameters->Parameters.Write.Length = r->input_length;
        break;
    default:
        break;
    }
}

KPROCESSOR_MODE NTAPI WdfRequestGetRequestorMode(WDFREQUEST Request) {
    auto* r = request_of(Request, "WdfRequestGetRequestorMode");
    return r ? r->mode : (KPROCESSOR_MODE)KernelMode;
}

PIRP NTAPI WdfRequestWdmGetIrp(WDFREQUEST Request) {
    auto* r = request_of(Request, "WdfRequestWdmGetIrp");
    if (!r)
        return nullptr;
    // The IRP is built on first use and kept in the request, so repeated calls return the same
    // pointer and it lives no longer than the request does.
    if (!r->wdm_irp) {
        r->wdm_irp = std::make_unique<velm::kernel::Request::WdmIrp>();
        IRP& irp = r->wdm_irp->irp;
        IO_STACK_LOCATION& stack = r->wdm_irp->stack;
        irp = {};
        stack = {};
        irp.Type = 6;
        irp.Size = sizeof(IRP) + sizeof(IO_STACK_LOCATION);
        irp.MdlAddress = r->mdl;
        // The data pointer of an empty buffer is unspecified, so null is given explicitly.
        irp.AssociatedIrp.SystemBuffer =
            r->system_buffer.empty() ? nullptr : r->system_buffer.data();
        irp.RequestorMode = r->mode;
        // There is a single stack location, and it is the current one. The overlay pointer set
        // below is what IoGetCurrentIrpStackLocation reads.
        irp.StackCount = irp.CurrentLocation = 1;
        irp.UserBuffer = r->user_output;
        irp.Tail.Overlay.CurrentStackLocation = &stack;
        irp.Tail.Overlay.OriginalFileObject = r->file ? &r->file->wdm : nullptr;
        stack.MajorFunction = r->major;
        stack.DeviceObject = &r->device->wdm;
        stack.FileObject = irp.Tail.Overlay.OriginalFileObject;
        if (r->major == IRP_MJ_DEVICE_CONTROL || r->major == IRP_MJ_INTERNAL_DEVICE_CONTROL)
            stack.Parameters.DeviceIoControl = {r->output_length, r->input_length, r->code,
                                                const_cast<void*>(r->user_input)};
        else if (r->major == IRP_MJ_READ)
            stack.Parameters.Read.Length = r->output_length;
        else if (r->major == IRP_MJ_WRITE)
            stack.Parameters.Write.Length = r->input_length;
    }
    // Only the cancel flag is refreshed on each call; the other fields keep the values copied when
    // the IRP was first built.
    r->wdm_irp->irp.Cancel = r->cancelled ? TRUE : FALSE;
    return &r->wdm_irp->irp;
}

WDFFILEOBJECT NTAPI WdfRequestGetFileObject(WDFREQUEST Request) {
    auto* r = request_of(Request, "WdfRequestGetFileObject");
    return r && r->file ? r->file->wdf() : nullptr;
}

WDFQUEUE NTAPI WdfRequestGetIoQueue(WDFREQUEST Request) {
    auto* r = request_of(Request, "WdfRequestGetIoQueue");
    if (!r)
        return nullptr;
    // The queue pointer is read under io_lock, as in the forwarding and cancel paths.
    std::lock_guard guard(r->device->io_lock);
    return r->queue ? r->queue->wdf() : nullptr;
}

NTSTATUS NTAPI WdfRequestRetrieveInputBuffer(WDFREQUEST Request, size_t MinimumRequiredLength,
                                             PVOID* Buffer, size_t* Length) {
    auto* r = request_of(Request, "WdfRequestRetrieveInputBuffer");
    return r ? input_buffer(r, MinimumRequiredLength, Buffer, Length) : STATUS_INVALID_PARAMETER;
}

NTSTATUS NTAPI WdfRequestRetrieveOutputBuffer(WDFREQUEST Request, size_t MinimumRequiredSize,
                                              PVOID* Buffer, size_t* Length) {
    auto* r = request_of(Request, "WdfRequestRetrieveOutputBuffer");
    return r ? output_buffer(r, MinimumRequiredSize, Buffer, Length) : STATUS_INVALID_PARAMETER;
}

NTSTATUS NTAPI WdfRequestRetrieveOutputWdmMdl(WDFREQUEST Request, PMDL* Mdl) {
    auto* r = request_of(Request, "WdfRequestRetrieveOutputWdmMdl");
    if (!r || !Mdl)
        return STATUS_INVALID_PARAMETER;
    // The MDL of a write describes input, so it is not handed out as output. A zero output length
    // gives STATUS_BUFFER_TOO_SMALL; a request that has output but no usable MDL gives
    // STATUS_INVALID_DEVICE_REQUEST.
    if (!r->mdl || r->major == IRP_MJ_WRITE)
        return r->output_length == 0 ? STATUS_BUFFER_TOO_SMALL : STATUS_INVALID_DEVICE_REQUEST;
    *Mdl = r->mdl;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI WdfRequestRetrieveInputWdmMdl(WDFREQUEST Request, PMDL* Mdl) {
    auto* r = request_of(Request, "WdfRequestRetrieveInputWdmMdl");
    if (!r || !Mdl)
        return STATUS_INVALID_PARAMETER;
    // Only a write's MDL covers input. Direct control requests keep their input in the system
    // buffer, so they are refused.
    if (!r->mdl || r->major != IRP_MJ_WRITE)
        return STATUS_INVALID_DEVICE_REQUEST;
    *Mdl = r->mdl;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI WdfRequestRetrieveUnsafeUserInputBuffer(WDFREQUEST Request, size_t Minimum,
                                                       PVOID* InputBuffer, size_t* Length) {
    auto* r = request_of(Request, "WdfRequestRetrieveUnsafeUserInputBuffer");
    return r ? unsafe_user_buffer(r, const_cast<void*>(r->user_input), r->input_length, Minimum,
                                  InputBuffer, Length)
             : STATUS_INVALID_DEVICE_REQUEST;
}

NTSTATUS NTAPI WdfRequestRetrieveUnsafeUserOutputBuffer(WDFREQUEST Request, size_t Minimum,
                                                        PVOID* OutputBuffer, size_t* Length) {
    auto* r = request_of(Request, "WdfRequestRetrieveUnsafeUserOutputBuffer");
    return r ? unsafe_user_buffer(r, r->user_output, r->output_length, Minimum, OutputBuffer,
                                  Length)
             : STATUS_INVALID_DEVICE_REQUEST;
}

NTSTATUS NTAPI WdfRequestRetrieveInputMemory(WDFREQUEST Request, WDFMEMORY* Memory) {
    PVOID buffer;
    size_t length;
    NTSTATUS status = WdfRequestRetrieveInputBuffer(Request, 1, &buffer, &length);
    // The locals are set only when the retrieval succeeds, so the status must be tested before
    // they are used.
    return NT_SUCCESS(status) ? memory_over(Request, buffer, length, Memory) : status;
}

NTSTATUS NTAPI WdfRequestRetrieveOutputMemory(WDFREQUEST Request, WDFMEMORY* Memory) {
    PVOID buffer;
    size_t length;
    NTSTATUS status = WdfRequestRetrieveOutputBuffer(Request, 1, &buffer, &length);
    return NT_SUCCESS(status) ? memory_over(Request, buffer, length, Memory) : status;
}

NTSTATUS NTAPI WdfRequestForwardToIoQueue(WDFREQUEST Request, WDFQUEUE DestinationQueue) {
    auto* r = request_of(Request, "WdfRequestForwardToIoQueue");
    auto* q = resolve_as<Queue>(DestinationQueue, "WdfRequestForwardToIoQueue");
    if (!r || !q)
        return STATUS_INVALID_PARAMETER;
    Queue* from = nullptr;
    {
        std::lock_guard guard(r->device->io_lock);
        // The driver must hold the request, and the target must be a different queue; going back
        // to the same one is the job of WdfRequestRequeue.
        if (r->place != RequestPlace::Driver || r->queue == q)
            return STATUS_INVALID_DEVICE_REQUEST;
        // Tested before the request leaves its queue, so on this failure the driver still owns it
        // and must deal with it.
        if (!q->accepting)
            return STATUS_INVALID_DEVICE_STATE;
        from = r->queue;
        if (from)
            from->owned.erase(r);
    }
    NTSTATUS status = q->insert(r);
    // The source queue has lost its outstanding request, so a sequential one may deliver the next.
    // This happens whatever the insert returned.
    if (from && from->config.DispatchType == WdfIoQueueDispatchSequential)
        from->schedule_dispatch();
    return status;
}

NTSTATUS NTAPI WdfDeviceEnqueueRequest(WDFDEVICE DeviceHandle, WDFREQUEST Request) {
    auto* device = resolve_as<Device>(DeviceHandle, "WdfDeviceEnqueueRequest");
    auto* r = request_of(Request, "WdfDeviceEnqueueRequest");
    if (!device || !r)
        return STATUS_INVALID_PARAMETER;
    Queue* q = nullptr;
    {
        std::lock_guard guard(device->io_lock);
        auto it = device->dispatching.find(r->major);
        // A queue registered for this major function wins; otherwise the default queue takes the
        // request. With neither, the call fails and the request stays where it was.
        q = it != device->dispatching.end() ? it->second : device->default_queue;
    }
    if (!q)
        return STATUS_INVALID_DEVICE_REQUEST;
    return q->insert(r);
}

NTSTATUS NTAPI WdfRequestRequeue(WDFREQUEST Request) {
    auto* r = request_of(Request, "WdfRequestRequeue");
    if (!r)
        return STATUS_INVALID_PARAMETER;
    Queue* q;
    {
        std::lock_guard guard(r->device->io_lock);
        q = r->queue;
        // Only a request that came from a queue and is now with the driver can go back. It leaves
        // the owned collection under the lock and is inserted after the lock is released.
        if (!q || r->place != RequestPlace::Driver)
            return STATUS_INVALID_DEVICE_REQUEST;
        q->owned.erase(r);
    }
    return q->insert(r, true);
}

void NTAPI WdfRequestStopAcknowledge(WDFREQUEST Request, BOOLEAN Requeue) {
    auto* r = request_of(Request, "WdfRequestStopAcknowledge");
    if (!r)
        return;
    // Requeueing serves as the acknowledgement in this case, so the flag below is left alone.
    if (Requeue) {
        WdfRequestRequeue(Request);
        return;
    }
    {
        std::lock_guard guard(r->device->io_lock);
        // Changed under io_lock and announced afterwards, so a thread that checks the flag under
        // that lock and waits on io_changed does not miss it.
        r->stop_acknowledged = true;
    }
    r->device->io_changed.notify_all();
}

void NTAPI WdfRequestMarkCancelable(WDFREQUEST Request, PFN_WDF_REQUEST_CANCEL EvtRequestCancel) {
    auto* r = request_of(Request, "WdfRequestMarkCancelable");
    if (!r)
        return;
    // Must be stored before the cancelled flag is read. In the other order a cancel arriving in
    // between would find no routine, and the driver would never be told.
    r->cancel_routine = EvtRequestCancel;
    // The exchange makes sure that either this call or a concurrent cancel() runs the routine, not
    // both.
    if (r->cancelled && r->cancel_routine.exchange(nullptr))
        EvtRequestCancel(Request); // already cancelled: the routine runs at once
}

NTSTATUS NTAPI WdfRequestMarkCancelableEx(WDFREQUEST Request,
                                          PFN_WDF_REQUEST_CANCEL EvtRequestCancel) {
    auto* r = request_of(Request, "WdfRequestMarkCancelableEx");
    if (!r)
        return STATUS_INVALID_PARAMETER;
    r->cancel_routine = EvtRequestCancel;
    // Unlike WdfRequestMarkCancelable, this does not call the routine: STATUS_CANCELLED tells the
    // driver that it must complete the request itself.
    if (r->cancelled && r->cancel_routine.exchange(nullptr))
        return STATUS_CANCELLED;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI WdfRequestUnmarkCancelable(WDFREQUEST Request) {
    auto* r = request_of(Request, "WdfRequestUnmarkCancelable");
    if (!r)
        return STATUS_INVALID_PARAMETER;
    // Getting the routine back means it will not run, so the driver is free to complete the
    // request. An empty slot on a request that was not cancelled also counts as success.
    if (r->cancel_routine.exchange(nullptr))
        return STATUS_SUCCESS;
    // The canceller took the routine: it will run once the device lock is free.
    return r->cancelled ? STATUS_CANCELLED : STATUS_SUCCESS;
}

BOOLEAN NTAPI WdfRequestIsCanceled(WDFREQUEST Request) {
    auto* r = request_of(Request, "WdfRequestIsCanceled");
    return r && r->cancelled ? TRUE : FALSE;
}

BOOLEAN NTAPI WdfRequestCancelSentRequest(WDFREQUEST Request) {
    // The result is dropped; the lookup is made only for its check of the handle.
    request_of(Request, "WdfRequestCancelSentRequest");
    return FALSE; // requests are never sent to other targets here
}
