// A small driver for the kernel layer's tests: buffered echo, direct fill, held and sequential
// requests, an interrupt with its DPC, PnP and power callbacks that log their order, and a few
// deliberate faults for the request checker.
#include "test_driver.h"

#include "ntstrsafe.h"
#include "wdf.h"

// Serves the tests' control codes and records what the framework does to the driver. A request
// first passes InCallerContext on the caller's thread, then the parallel default queue and
// DeviceControl, which picks the handler by code; sequential ones are forwarded to a second queue.
// A request is either finished at once or parked in held, seq_current or stuck until another call
// ends it. The state of a board lives in its TEST_CONTEXT, where the statistics also count
// callbacks that overlapped. PnP, power and queue callbacks print EVT lines, which show their
// order.
struct TEST_CONTEXT {
    LONG number;
    // The one request parked by Hold, or null; Release or HeldCancel clears it when ending the
    // request.
    WDFREQUEST held;
    WDFREQUEST stuck;
    // Tells FileClose which handle's closing ends the stuck request.
    WDFFILEOBJECT stuck_file;
    WDFQUEUE sequential;
    // The request the sequential queue delivered last and SeqNext has not completed yet, or null.
    WDFREQUEST seq_current;
    WDFINTERRUPT interrupt;
    // Null while nothing is mapped; PrepareHardware relies on this to map a single range.
    PUCHAR regs;
    SIZE_T regs_length;
    // The number of callbacks now inside each region: in_device is shared by the queue callbacks
    // and the DPC, in_isr by the ISR and SyncCallback.
    volatile LONG in_device, in_isr;
    TEST_STATS stats;
};
WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(TEST_CONTEXT, TestContext)

struct SIGNAL_CONTEXT {
    PVOID event; // referenced in the caller's context
};
WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(SIGNAL_CONTEXT, SignalContext)

extern "C" DRIVER_INITIALIZE DriverEntry;

namespace {

// Board numbers in use: a returning board takes the lowest free one, so keeps its names.
ULONG g_used_numbers;

TEST_CONTEXT* context_of(WDFQUEUE queue) {
    return TestContext(WdfIoQueueGetDevice(queue));
}

// Marks a callback region; finding another callback inside it counts an overlap.
void enter(volatile LONG* inside, LONG* overlaps) {
    // The increment returns the new value, so the first to enter gets 1 and a second one, arriving
    // before the first has left, gets 2 and counts an overlap.
    if (InterlockedIncrement(inside) != 1)
        InterlockedIncrement(overlaps);
    KeStallExecutionProcessor(20); // widens the window in which an overlap would show
}

void leave(volatile LONG* inside) {
    InterlockedDecrement(inside);
}

// The offset is in bytes, because it is added to the PUCHAR base before the cast to a 64-bit
// register.
volatile ULONG64* reg(TEST_CONTEXT* ctx, ULONG offset) {
    return reinterpret_cast<volatile ULONG64*>(ctx->regs + offset);
}

void NTAPI HeldCancel(WDFREQUEST request) {
    auto* ctx = context_of(WdfRequestGetIoQueue(request));
    // The slot is emptied before the request completes, so Release cannot pick up a request that
    // has already ended.
    if (ctx->held == request)
        ctx->held = nullptr;
    WdfRequestComplete(request, STATUS_CANCELLED);
}

// WdfInterruptSynchronize calls this under the interrupt's lock, so it shares the in_isr region
// with Isr and a failure of that lock would count as an overlap.
BOOLEAN NTAPI SyncCallback(WDFINTERRUPT interrupt, WDFCONTEXT) {
    auto* ctx = TestContext(WdfInterruptGetDevice(interrupt));
    enter(&ctx->in_isr, &ctx->stats.isr_overlaps);
    ctx->stats.sync_irql = KeGetCurrentIrql();
    ctx->stats.syncs++;
    leave(&ctx->in_isr);
    return TRUE;
}

// Completes the request in either case, with an error if the output buffer is shorter than size,
// so callers must not touch the request afterwards.
void complete_with(WDFREQUEST request, const void* data, size_t size) {
    PVOID out = nullptr;
    NTSTATUS status = WdfRequestRetrieveOutputBuffer(request, size, &out, nullptr);
    if (!NT_SUCCESS(status))
        return WdfRequestComplete(request, status);
    memcpy(out, data, size);
    WdfRequestCompleteWithInformation(request, STATUS_SUCCESS, size);
}

void Echo(WDFREQUEST request) {
    PVOID in = nullptr, out = nullptr;
    NTSTATUS status = WdfRequestRetrieveInputBuffer(request, 4, &in, nullptr);
    if (NT_SUCCESS(status))
        status = WdfRequestRetrieveOutputBuffer(request, 8, &out, nullptr);
    if (!NT_SUCCESS(status))
        return WdfRequestComplete(request, status);
    // The value is saved before the first write to the output. The second element reads the input
    // again and so gets the new value: an input of 7 returns 8 and 8.
    ULONG value = *(ULONG*)in;
    ((ULONG*)out)[0] = value + 1; // overwrites the input: one system buffer
    ((ULONG*)out)[1] = *(ULONG*)in;
    WdfRequestCompleteWithInformation(request, STATUS_SUCCESS, 8);
}

void Fill(WDFREQUEST request) {
    PMDL mdl;
    NTSTATUS status = WdfRequestRetrieveOutputWdmMdl(request, &mdl);
    if (!NT_SUCCESS(status))
        return WdfRequestComplete(request, status);
    PVOID out = MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority);
    // The length comes from the MDL, so the fill covers the caller's whole output buffer and the
    // same number is reported back.
    ULONG length = MmGetMdlByteCount(mdl);
    memset(out, 0xAB, length);
    WdfRequestCompleteWithInformation(request, STATUS_SUCCESS, length);
}

void Hold(TEST_CONTEXT* ctx, WDFREQUEST request) {
    // There is only one slot, so a second request is refused while one is held.
    if (ctx->held)
        return WdfRequestComplete(request, STATUS_DEVICE_BUSY);
    // If the request was cancelled already, HeldCancel is not called for it and it has to be
    // completed here.
    if (WdfRequestMarkCancelableEx(request, HeldCancel) == STATUS_CANCELLED)
        return WdfRequestComplete(request, STATUS_CANCELLED);
    ctx->held = request;
}

void Release(TEST_CONTEXT* ctx, WDFREQUEST request) {
    WDFREQUEST held = ctx->held;
    // Unmarking fails once cancellation has begun; the request then belongs to HeldCancel, which
    // empties the slot and completes it.
    if (held && NT_SUCCESS(WdfRequestUnmarkCancelable(held))) {
        ctx->held = nullptr;
        WdfRequestCompleteWithInformation(held, STATUS_SUCCESS, 0);
    }
    // The releasing request succeeds even when nothing was held.
    WdfRequestComplete(request, STATUS_SUCCESS);
}

void SeqNext(TEST_CONTEXT* ctx, WDFREQUEST request) {
    if (WDFREQUEST current = ctx->seq_current) {
        // The slot is emptied and the position computed before the completion, because completing
        // lets the queue deliver the next request, which sets seq_current and raises seq_count.
        ctx->seq_current = nullptr;
        ULONG position = (ULONG)ctx->stats.seq_count - 1;
        complete_with(current, &position, sizeof(position));
    }
    WdfRequestComplete(request, STATUS_SUCCESS);
}

void Stats(TEST_CONTEXT* ctx, WDFREQUEST request) {
    // The lock keeps the ISR and SyncCallback from changing their counters during the copy. It is
    // released before the completion, which must not run at the interrupt's raised IRQL.
    WdfInterruptAcquireLock(ctx->interrupt);
    TEST_STATS copy = ctx->stats;
    WdfInterruptReleaseLock(ctx->interrupt);
    complete_with(request, &copy, sizeof(copy));
}

void Irp(WDFREQUEST request) {
    PIRP irp = WdfRequestWdmGetIrp(request);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    PVOID out = nullptr;
    NTSTATUS status = WdfRequestRetrieveOutputBuffer(request, 16, &out, nullptr);
    if (!NT_SUCCESS(status))
        return WdfRequestComplete(request, status);
    // Four ULONGs fill the 16 bytes asked for above; the last is 1 when the framework's output
    // buffer is the IRP's own system buffer.
    ULONG answer[4] = {(ULONG)irp->RequestorMode, stack->MajorFunction,
                       stack->Parameters.DeviceIoControl.IoControlCode,
                       irp->AssociatedIrp.SystemBuffer == out ? 1u : 0u};
    memcpy(out, answer, sizeof(answer));
    WdfRequestCompleteWithInformation(request, STATUS_SUCCESS, sizeof(answer));
}

void Signal(WDFREQUEST request) {
    // The event pointer was stored by InCallerContext. It is used and its reference dropped before
    // the completion, since the context goes away with the request.
    auto* signal = SignalContext(request);
    KeSetEvent((PKEVENT)signal->event, IO_NO_INCREMENT, FALSE);
    ObDereferenceObject(signal->event);
    WdfRequestComplete(request, STATUS_SUCCESS);
}

// Sets the caller's first event and waits for its second, on the caller's thread.
NTSTATUS HoldInCaller(WDFREQUEST request, bool* keep) {
    PVOID in = nullptr;
    size_t length = 0;
    // Sixteen bytes hold the two event handles. A third 64-bit value is looked at only if the
    // input has at least 24 bytes, and a nonzero one asks for the request to be kept.
    NTSTATUS status = WdfRequestRetrieveInputBuffer(request, 16, &in, &length);
    *keep = NT_SUCCESS(status) && length >= 24 && ((ULONG64*)in)[2];
    // The entries start as null, so the clean-up loop drops just the references that were taken,
    // even if the second handle fails.
    PVOID events[2] = {};
    for (int i = 0; i < 2 && NT_SUCCESS(status); i++)
        status = ObReferenceObjectByHandle((HANDLE)(ULONG_PTR)((ULONG64*)in)[i], EVENT_ALL_ACCESS,
                                           *ExEventObjectType, WdfRequestGetRequestorMode(request),
                                           &events[i], nullptr);
    if (NT_SUCCESS(status)) {
        KeSetEvent((PKEVENT)events[0], IO_NO_INCREMENT, FALSE);
        // This wait has no time-out, so the caller's thread stays inside its device control call
        // until the second event is set.
        KeWaitForSingleObject(events[1], Executive, KernelMode, FALSE, nullptr);
    }
    for (PVOID event : events)
        if (event)
            ObDereferenceObject(event);
    return status;
}

// Event handles are only meaningful in the caller's process: referenced here, before queueing.
void NTAPI InCallerContext(WDFDEVICE device, WDFREQUEST request) {
    WDF_REQUEST_PARAMETERS parameters;
    WDF_REQUEST_PARAMETERS_INIT(&parameters);
    WdfRequestGetParameters(request, &parameters);
    if (parameters.Parameters.DeviceIoControl.IoControlCode == IOCTL_TEST_HOLD_IN_CALLER) {
        bool keep = false;
        NTSTATUS status = HoldInCaller(request, &keep);
        if (!NT_SUCCESS(status))
            return WdfRequestComplete(request, status);
        // A kept request is neither queued nor completed here; FileClose ends it. Without keep it
        // goes on to the queue, and dispatch completes it with success.
        if (keep) {
            auto* ctx = TestContext(device);
            ctx->stuck = request;
            ctx->stuck_file = WdfRequestGetFileObject(request);
            return;
        }
    }
    if (parameters.Parameters.DeviceIoControl.IoControlCode == IOCTL_TEST_SIGNAL) {
        PVOID in = nullptr;
        NTSTATUS status = WdfRequestRetrieveInputBuffer(request, 8, &in, nullptr);
        WDF_OBJECT_ATTRIBUTES attributes;
        // The context is attached to the request, so the event pointer travels through the queue
        // with it and reaches Signal.
        WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, SIGNAL_CONTEXT);
        SIGNAL_CONTEXT* signal = nullptr;
        if (NT_SUCCESS(status))
            status = WdfObjectAllocateContext((WDFOBJECT)request, &attributes, (PVOID*)&signal);
        if (NT_SUCCESS(status))
            status = ObReferenceObjectByHandle(
                (HANDLE)(ULONG_PTR) * (ULONG64*)in, EVENT_MODIFY_STATE, *ExEventObjectType,
                WdfRequestGetRequestorMode(request), &signal->event, nullptr);
        // Taking the reference is the last step that can fail, so there is none to drop on this
        // path.
        if (!NT_SUCCESS(status))
            return WdfRequestComplete(request, status);
    }
    NTSTATUS status = WdfDeviceEnqueueRequest(device, request);
    // A request that could not be queued still belongs to this callback and has to be completed
    // here.
    if (!NT_SUCCESS(status))
        WdfRequestComplete(request, status);
}

void Fault(TEST_CONTEXT* ctx, WDFREQUEST request, ULONG code) {
    switch (code) {
    case IOCTL_TEST_COMPLETE_TWICE:
        WdfRequestComplete(request, STATUS_SUCCESS);
        return WdfRequestComplete(request, STATUS_SUCCESS);
    // The request is parked without being completed, and its file object is noted so that
    // FileClose can find it.
    case IOCTL_TEST_STUCK:
        ctx->stuck = request;
        ctx->stuck_file = WdfRequestGetFileObject(request);
        return;
    case IOCTL_TEST_WAIT_AT_DISPATCH: {
        KEVENT event;
        KeInitializeEvent(&event, NotificationEvent, TRUE);
        LARGE_INTEGER timeout;
        // A negative time-out is relative and counts units of 100 ns, so -10000 is 1 ms.
        timeout.QuadPart = -10000;
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &timeout);
        return WdfRequestComplete(request, STATUS_SUCCESS);
    }
    case IOCTL_TEST_READ_OUTSIDE: {
        ULONG64 value = READ_REGISTER_ULONG64(reg(ctx, (ULONG)ctx->regs_length));
        return complete_with(request, &value, sizeof(value));
    }
    default:
        return WdfRequestComplete(request, STATUS_INVALID_DEVICE_REQUEST);
    }
}

void dispatch(TEST_CONTEXT* ctx, WDFREQUEST request, ULONG code) {
    switch (code) {
    case IOCTL_TEST_ECHO:
        return Echo(request);
    case IOCTL_TEST_FILL:
        return Fill(request);
    case IOCTL_TEST_HOLD:
        return Hold(ctx, request);
    case IOCTL_TEST_RELEASE:
        return Release(ctx, request);
    case IOCTL_TEST_SEQ: {
        NTSTATUS status = WdfRequestForwardToIoQueue(request, ctx->sequential);
        // After a successful forward the request belongs to the sequential queue, so it is
        // completed here only on failure.
        if (!NT_SUCCESS(status))
            WdfRequestComplete(request, status);
        return;
    }
    case IOCTL_TEST_SEQ_NEXT:
        return SeqNext(ctx, request);
    case IOCTL_TEST_STATS:
        return Stats(ctx, request);
    case IOCTL_TEST_SYNC:
        // This returns only after SyncCallback has run, so its counters are up to date when the
        // request completes.
        WdfInterruptSynchronize(ctx->interrupt, SyncCallback, nullptr);
        return WdfRequestComplete(request, STATUS_SUCCESS);
    case IOCTL_TEST_IRP:
        return Irp(request);
    case IOCTL_TEST_SIGNAL:
        return Signal(request);
    case IOCTL_TEST_HOLD_IN_CALLER:
        return WdfRequestComplete(request, STATUS_SUCCESS);
    default:
        return Fault(ctx, request, code);
    }
}

void NTAPI DeviceControl(WDFQUEUE queue, WDFREQUEST request, size_t, size_t, ULONG code) {
    auto* ctx = context_of(queue);
    enter(&ctx->in_device, &ctx->stats.device_overlaps);
    ctx->stats.io_irql = KeGetCurrentIrql();
    dispatch(ctx, request, code);
    // The request may be complete by now, but ctx belongs to the device and can still be used.
    leave(&ctx->in_device);
}

void NTAPI SequentialControl(WDFQUEUE queue, WDFREQUEST request, size_t, size_t, ULONG) {
    auto* ctx = context_of(queue);
    enter(&ctx->in_device, &ctx->stats.device_overlaps);
    PVOID in = nullptr;
    // Values are logged only while the log has room, but seq_count goes on rising, so it can
    // exceed TEST_SEQ_LOG. A request with less than 4 bytes of input is counted without being
    // logged.
    if (NT_SUCCESS(WdfRequestRetrieveInputBuffer(request, 4, &in, nullptr)) &&
        ctx->stats.seq_count < TEST_SEQ_LOG)
        ctx->stats.seq_log[ctx->stats.seq_count] = *(LONG*)in;
    ctx->stats.seq_count++;
    if (ctx->seq_current) // the queue delivered a second request before the first ended
        ctx->stats.device_overlaps++;
    // The request is left pending on return; this is what makes the sequential queue hold back the
    // next one until SeqNext completes it.
    ctx->seq_current = request;
    leave(&ctx->in_device);
}

void NTAPI IoStop(WDFQUEUE, WDFREQUEST request, ULONG action) {
    // The action is a set of bits, so each is tested on its own; the power tests compare the
    // resulting text.
    DbgPrint("EVT IoStop%s%s\n", (action & WdfRequestStopActionSuspend) ? " suspend" : "",
             (action & WdfRequestStopActionPurge) ? " purge" : "");
    // FALSE means the request is not put back in its queue: the driver keeps it, and a held one is
    // still in its slot when the device resumes.
    WdfRequestStopAcknowledge(request, FALSE);
}

void NTAPI IoResume(WDFQUEUE, WDFREQUEST) {
    DbgPrint("EVT IoResume\n");
}

BOOLEAN NTAPI Isr(WDFINTERRUPT interrupt, ULONG) {
    auto* ctx = TestContext(WdfInterruptGetDevice(interrupt));
    // With the status bit clear the interrupt is not this board's, and FALSE lets other handlers
    // on the line try.
    if (!(READ_REGISTER_ULONG64(reg(ctx, TEST_REG_IRQ_STATUS)) & 1))
        return FALSE;
    enter(&ctx->in_isr, &ctx->stats.isr_overlaps);
    ctx->stats.isr_irql = KeGetCurrentIrql();
    ctx->stats.isrs++;
    WRITE_REGISTER_ULONG64(reg(ctx, TEST_REG_IRQ_ACK), 1);
    leave(&ctx->in_isr);
    // Interrupts that come before the DPC has run share one DPC, so dpcs can be lower than isrs.
    WdfInterruptQueueDpcForIsr(interrupt);
    return TRUE;
}

void NTAPI Dpc(WDFINTERRUPT interrupt, WDFOBJECT) {
    auto* ctx = TestContext(WdfInterruptGetDevice(interrupt));
    enter(&ctx->in_device, &ctx->stats.device_overlaps);
    ctx->stats.dpc_irql = KeGetCurrentIrql();
    InterlockedIncrement(&ctx->stats.dpcs);
    leave(&ctx->in_device);
}

NTSTATUS NTAPI InterruptEnable(WDFINTERRUPT, WDFDEVICE) {
    DbgPrint("EVT InterruptEnable\n");
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI InterruptDisable(WDFINTERRUPT, WDFDEVICE) {
    DbgPrint("EVT InterruptDisable\n");
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI PrepareHardware(WDFDEVICE device, WDFCMRESLIST, WDFCMRESLIST translated) {
    DbgPrint("EVT PrepareHardware\n");
    auto* ctx = TestContext(device);
    for (ULONG i = 0; i < WdfCmResourceListGetCount(translated); i++) {
        auto* d = WdfCmResourceListGetDescriptor(translated, i);
        // Only the first memory range is mapped; once regs is set, later ones are passed over.
        if (d->Type != CmResourceTypeMemory || ctx->regs)
            continue;
        ctx->regs = (PUCHAR)MmMapIoSpace(d->u.Memory.Start, d->u.Memory.Length, MmNonCached);
        ctx->regs_length = d->u.Memory.Length;
    }
    // With no memory range, or if the mapping failed, regs is still null and the device does not
    // start.
    return ctx->regs ? STATUS_SUCCESS : STATUS_DEVICE_CONFIGURATION_ERROR;
}

NTSTATUS NTAPI ReleaseHardware(WDFDEVICE device, WDFCMRESLIST) {
    DbgPrint("EVT ReleaseHardware\n");
    auto* ctx = TestContext(device);
    MmUnmapIoSpace(ctx->regs, ctx->regs_length);
    // Without this reset the next PrepareHardware would skip its memory range and keep the stale
    // address.
    ctx->regs = nullptr;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI D0Entry(WDFDEVICE, WDF_POWER_DEVICE_STATE) {
    DbgPrint("EVT D0Entry\n");
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI D0Exit(WDFDEVICE, WDF_POWER_DEVICE_STATE) {
    DbgPrint("EVT D0Exit\n");
    return STATUS_SUCCESS;
}

void NTAPI SurpriseRemoval(WDFDEVICE) {
    DbgPrint("EVT SurpriseRemoval\n");
}

// With this callback registered, an open finishes only when its request is completed here.
void NTAPI FileCreate(WDFDEVICE, WDFREQUEST request, WDFFILEOBJECT) {
    WdfRequestComplete(request, STATUS_SUCCESS);
}

// The stuck request ends only here, after the checker saw it outlive its handle.
void NTAPI FileClose(WDFFILEOBJECT file) {
    auto* ctx = TestContext(WdfFileObjectGetDevice(file));
    // Closing another handle leaves the stuck request alone.
    if (ctx->stuck && ctx->stuck_file == file) {
        WDFREQUEST stuck = ctx->stuck;
        ctx->stuck = nullptr;
        WdfRequestComplete(stuck, STATUS_CANCELLED);
    }
}

NTSTATUS assign_names(PWDFDEVICE_INIT init, LONG number) {
    WCHAR name[32];
    UNICODE_STRING text;
    RtlInitEmptyUnicodeString(&text, name, sizeof(name));
    // Board 3 becomes \Device\VTEST_03.
    NTSTATUS status = RtlUnicodeStringPrintf(&text, u"\\Device\\VTEST_%02d", number);
    return NT_SUCCESS(status) ? WdfDeviceInitAssignName(init, &text) : status;
}

// The names depend on the number alone: board 3 gets the reference string vtest_03 and the link
// \DosDevices\VTEST_03, so the same number brings the same path back.
NTSTATUS publish(WDFDEVICE device, LONG number) {
    WCHAR buffer[32];
    UNICODE_STRING text;
    RtlInitEmptyUnicodeString(&text, buffer, sizeof(buffer));
    NTSTATUS status = RtlUnicodeStringPrintf(&text, u"vtest_%02d", number);
    if (NT_SUCCESS(status))
        status = WdfDeviceCreateDeviceInterface(device, &GUID_DEVINTERFACE_VTEST, &text);
    if (NT_SUCCESS(status))
        status = RtlUnicodeStringPrintf(&text, u"\\DosDevices\\VTEST_%02d", number);
    return NT_SUCCESS(status) ? WdfDeviceCreateSymbolicLink(device, &text) : status;
}

NTSTATUS create_queues(WDFDEVICE device, TEST_CONTEXT* ctx) {
    WDF_IO_QUEUE_CONFIG config;
    // Parallel dispatch delivers new requests while earlier ones are pending; otherwise a release
    // or a sequential step could never reach the driver behind a held request.
    WDF_IO_QUEUE_CONFIG_INIT_DEFAULT_QUEUE(&config, WdfIoQueueDispatchParallel);
    config.EvtIoDeviceControl = DeviceControl;
    config.EvtIoStop = IoStop;
    config.EvtIoResume = IoResume;
    NTSTATUS status = WdfIoQueueCreate(device, &config, WDF_NO_OBJECT_ATTRIBUTES, nullptr);
    if (!NT_SUCCESS(status))
        return status;
    // This clears the configuration, so the callbacks are set again. The queue is not the default
    // one and gets just what dispatch forwards to it.
    WDF_IO_QUEUE_CONFIG_INIT(&config, WdfIoQueueDispatchSequential);
    config.EvtIoDeviceControl = SequentialControl;
    config.EvtIoStop = IoStop;
    config.EvtIoResume = IoResume;
    return WdfIoQueueCreate(device, &config, WDF_NO_OBJECT_ATTRIBUTES, &ctx->sequential);
}

NTSTATUS create_interrupt(WDFDEVICE device, TEST_CONTEXT* ctx) {
    WDF_INTERRUPT_CONFIG config;
    WDF_INTERRUPT_CONFIG_INIT(&config, Isr, Dpc);
    // Together with the device synchronization scope set in DeviceAdd, this keeps the DPC from
    // running alongside the queue callbacks; the in_device region checks it.
    config.AutomaticSerialization = TRUE;
    config.EvtInterruptEnable = InterruptEnable;
    config.EvtInterruptDisable = InterruptDisable;
    return WdfInterruptCreate(device, &config, WDF_NO_OBJECT_ATTRIBUTES, &ctx->interrupt);
}

// Has to run before WdfDeviceCreate, which uses up the init structure.
void set_callbacks(PWDFDEVICE_INIT init) {
    WDF_PNPPOWER_EVENT_CALLBACKS pnp;
    WDF_PNPPOWER_EVENT_CALLBACKS_INIT(&pnp);
    pnp.EvtDevicePrepareHardware = PrepareHardware;
    pnp.EvtDeviceReleaseHardware = ReleaseHardware;
    pnp.EvtDeviceD0Entry = D0Entry;
    pnp.EvtDeviceD0Exit = D0Exit;
    pnp.EvtDeviceSurpriseRemoval = SurpriseRemoval;
    WdfDeviceInitSetPnpPowerEventCallbacks(init, &pnp);
    WDF_FILEOBJECT_CONFIG file;
    WDF_FILEOBJECT_CONFIG_INIT(&file, FileCreate, FileClose, WDF_NO_EVENT_CALLBACK);
    WdfDeviceInitSetFileObjectConfig(init, &file, WDF_NO_OBJECT_ATTRIBUTES);
    WdfDeviceInitSetIoInCallerContextCallback(init, InCallerContext);
}

void NTAPI DeviceCleanup(WDFOBJECT device) {
    g_used_numbers &= ~(1u << TestContext(device)->number);
}

NTSTATUS NTAPI DeviceAdd(WDFDRIVER, PWDFDEVICE_INIT init) {
    LONG number = 0;
    // Finds the lowest clear bit: with boards 0 and 2 in use the mask is 5, and the new board gets
    // 1.
    while (g_used_numbers & (1u << number))
        number++;
    NTSTATUS status = assign_names(init, number);
    if (!NT_SUCCESS(status))
        return status;
    set_callbacks(init);
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, TEST_CONTEXT);
    attributes.SynchronizationScope = WdfSynchronizationScopeDevice;
    attributes.EvtCleanupCallback = DeviceCleanup;
    WDFDEVICE device;
    status = WdfDeviceCreate(&init, &attributes, &device);
    if (!NT_SUCCESS(status))
        return status;
    auto* ctx = TestContext(device);
    ctx->number = number;
    // The bit is set only once the device exists, so earlier failures leave the mask alone. If a
    // later step fails, the framework deletes the device and DeviceCleanup clears the bit.
    g_used_numbers |= 1u << number;
    status = publish(device, number);
    if (NT_SUCCESS(status))
        status = create_queues(device, ctx);
    if (NT_SUCCESS(status))
        status = create_interrupt(device, ctx);
    return status;
}

} // namespace

extern "C" NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver_object, PUNICODE_STRING registry) {
    // The mask is a global that could survive from an earlier start in the same process; clearing
    // it makes numbering begin at 0 again.
    g_used_numbers = 0;
    WDF_DRIVER_CONFIG config;
    WDF_DRIVER_CONFIG_INIT(&config, DeviceAdd);
    return WdfDriverCreate(driver_object, registry, WDF_NO_OBJECT_ATTRIBUTES, &config, nullptr);
}
