// DMA grabbing on this card: no transfers are set up, so every DMA request is refused and the
// channels stay stopped.
#include "dma.h"

#include "kernel_log.h"
#include "request_completion.h"

NTSTATUS VelmDMA_Init(PVELM_DEVICE_CONTEXT ctx) {
    VELM_LOG_ENTER(LOG_DMA);
    // Covers both array entries, not only the channels the board has, so a missing second channel
    // also has a defined state.
    for (unsigned c = 0; c < VELM_CHANNELS; ++c)
        ctx->DmaState[c] = VELM_DMA_STOPPED;
    VELM_LOG_LEAVE(LOG_DMA, STATUS_SUCCESS);
    return STATUS_SUCCESS;
}

void VelmDMA_Release(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    // Stopping is the whole release, because init allocates nothing.
    VelmDMA_StopGrabbing(ctx, channel);
}

void VelmDMA_StopGrabbing(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    // Works from any state: a suspended channel also becomes stopped, and the queue's resume
    // callback then passes over it.
    ctx->DmaState[channel] = VELM_DMA_STOPPED;
}

NTSTATUS VelmDMA_PauseGrabbing(PVELM_DEVICE_CONTEXT, unsigned) {
    // DmaState stays as it was.
    return STATUS_NOT_SUPPORTED;
}

NTSTATUS VelmDMA_ResumeGrabbing(PVELM_DEVICE_CONTEXT, unsigned) {
    return STATUS_NOT_SUPPORTED;
}

BOOLEAN VelmDMA_Isr(PVELM_DEVICE_CONTEXT, unsigned, ULONG64, ULONG64, PULONG64) {
    // Leaves the acknowledge mask untouched, so the service routine's result depends on the UART
    // and lock-change parts alone.
    return FALSE;
}

void VelmDMA_DoDPC(PVELM_DEVICE_CONTEXT, unsigned, unsigned) {}

void VelmDMA_EvtIoDeviceControl(WDFQUEUE, WDFREQUEST request, size_t, size_t, ULONG) {
    // Completes the request at once with zero bytes, so nothing stays pending.
    Velm_CompleteRequest(request, STATUS_NOT_SUPPORTED, 0);
}

NTSTATUS VelmDMA_SetImageBuffer(PVELM_DEVICE_CONTEXT, unsigned, WDFREQUEST, PMDL) {
    // Any status but STATUS_PENDING means the request was not kept, so completing it remains the
    // caller's job.
    return STATUS_NOT_SUPPORTED;
}

NTSTATUS VelmDMA_SetBufferData(PVELM_DEVICE_CONTEXT, unsigned, WDFREQUEST, PMDL) {
    return STATUS_NOT_SUPPORTED;
}

NTSTATUS VelmDMA_SnapImage(PVELM_DEVICE_CONTEXT, WDFREQUEST, PMDL) {
    return STATUS_NOT_SUPPORTED;
}

void VelmDMA_EvtImageBufferCancel(WDFREQUEST request) {
    // A cancel routine has to complete its request itself; no channel state needs undoing here.
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}

void VelmDMA_EvtBufferDataCancel(WDFREQUEST request) {
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}

void VelmDMA_EvtSnapCancel(WDFREQUEST request) {
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}

NTSTATUS VelmDMA_LockBuffer(PVELM_DEVICE_CONTEXT, unsigned, WDFREQUEST, DMA_BUFFER_DATA*) {
    // The answer structure is not filled in.
    return STATUS_NOT_SUPPORTED;
}

void VelmDMA_EvtLockCancel(WDFREQUEST request) {
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}

NTSTATUS VelmDMA_FreeBuffer(PVELM_DEVICE_CONTEXT, unsigned, ULONG) {
    return STATUS_NOT_SUPPORTED;
}
