// The channel DMA queues' requests, one at a time: prepare, start, stop, reset and the snap
// time-out. Result is the channel's DmaError after the call.
#include "dma.h"
#include "log/log.h"
#include "request_completion.h"

namespace {

// Serves one control request from lookup to completion. VelmDMA_EvtDeviceControl finds the code in
// kHandlers, retrieve fetches the buffers and the channel, and the handler does the DMA work and
// completes the request through answer. Once a handler has been called, completion is its duty,
// and the status it returns is only logged. Each handler must read its input before it writes a
// value into the output.
struct Buffers {
    PVOID in;
    PVOID out;
    VELMCTL_HEADER header; // the answer overwrites the input it shares memory with
    unsigned channel;
};

// On failure header and channel stay zero from the caller's initialization and must not be used;
// the request is still the caller's to complete.
NTSTATUS retrieve(WDFREQUEST request, ULONG code, Buffers* b) {
    NTSTATUS status = Velm_GetRequestBuffers(request, code, &b->in, &b->out);
    if (NT_SUCCESS(status)) {
        RtlCopyMemory(&b->header, b->in, sizeof(b->header));
        b->channel = velm_channel_of(b->header.Chnl);
    }
    return status;
}

NTSTATUS answer(WDFREQUEST request, const Buffers& b, ULONG result, NTSTATUS status, size_t size) {
    return Velm_CompleteWithResult(request, b.out, result, status, size);
}

NTSTATUS prepare(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, const Buffers& b) {
    VELMCTL_PREPARE_REQUEST in;
    // A full copy is needed because VelmDMA_Prepare saves parameters from the request and the
    // answer's Value later lands in the same memory.
    RtlCopyMemory(&in, b.in, sizeof(in));
    // Grabbing has to end first: VelmDMA_Prepare resets the buffer counts and rewrites the pointer
    // lists a running transfer would be using.
    VelmDMA_StopGrabbing(ctx, b.channel);
    // VelmDMA_Prepare sets this only on success, so a refused request answers with size 0.
    ULONG frameSize = 0;
    NTSTATUS status = VelmDMA_Prepare(ctx, &in, &frameSize);
    static_cast<VELM_ANSWER_U32*>(b.out)->Value = frameSize;
    return answer(request, b, ctx->DmaError[b.channel], status, sizeof(VELM_ANSWER_U32));
}

NTSTATUS start(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, const Buffers& b) {
    ULONG skip = static_cast<const VELMCTL_U32_REQUEST*>(b.in)->Value;
    NTSTATUS status = VelmDMA_StartGrabbing(ctx, skip, b.channel);
    return answer(request, b, ctx->DmaError[b.channel], status, sizeof(VELM_ANSWER));
}

NTSTATUS stop(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, const Buffers& b) {
    NTSTATUS status = VelmDMA_StopGrabbing(ctx, b.channel);
    return answer(request, b, ctx->DmaError[b.channel], status, sizeof(VELM_ANSWER));
}

// The value is in milliseconds and is read when a snap begins, so a snap already pending keeps its
// old deadline. Both 0 and 0xFFFFFFFF mean no time-out.
NTSTATUS set_snap_timeout(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, const Buffers& b) {
    ctx->Dma[b.channel].SnapTimeout = static_cast<const VELMCTL_U32_REQUEST*>(b.in)->Value;
    ctx->DmaError[b.channel] = 0;
    return answer(request, b, 0, STATUS_SUCCESS, sizeof(VELM_ANSWER));
}

NTSTATUS get_snap_timeout(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, const Buffers& b) {
    ctx->DmaError[b.channel] = 0;
    static_cast<VELM_ANSWER_U32*>(b.out)->Value = ctx->Dma[b.channel].SnapTimeout;
    return answer(request, b, 0, STATUS_SUCCESS, sizeof(VELM_ANSWER_U32));
}

// The queue's requests; their minimum sizes are the protocol table's.
struct Handler {
    ULONG code;
    NTSTATUS (*handle)(PVELM_DEVICE_CONTEXT, WDFREQUEST, const Buffers&);
};

// Reset and stop share one handler, so both codes end grabbing in the same way.
const Handler kHandlers[] = {
    {VELMCTL_DMA_PREPARE_GRABBING, prepare},
    {VELMCTL_DMA_START_GRABBING, start},
    {VELMCTL_DMA_STOP_GRABBING, stop},
    {VELMCTL_DMA_RESET_CAPTURE, stop},
    {VELMCTL_DMA_SET_SNAP_TIMEOUT, set_snap_timeout},
    {VELMCTL_DMA_GET_SNAP_TIMEOUT, get_snap_timeout},
};

} // namespace

void VelmDMA_EvtDeviceControl(WDFQUEUE queue, WDFREQUEST request, size_t, size_t, ULONG code) {
    VELM_LOG_SCOPE(LOG_DMA);
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfIoQueueGetDevice(queue));
    for (const auto& h : kHandlers) {
        if (h.code != code)
            continue;
        Buffers b{};
        NTSTATUS status = retrieve(request, code, &b);
        if (!NT_SUCCESS(status)) {
            // No handler has run yet, so the request is completed here, with no bytes returned.
            Velm_CompleteRequest(request, trace.leave(status), 0);
            return;
        }
        // The handler has completed the request by the time it returns, so it must not be touched
        // after this.
        trace.leave(h.handle(ctx, request, b));
        return;
    }
    TalKM_LogOutput(LOG_INF, "Received IOCTL: 0x%08X\r\n", code);
    // An unknown code must be completed too, or its sender would wait without end.
    Velm_CompleteRequest(request, trace.leave(STATUS_INVALID_DEVICE_REQUEST), 0);
}
