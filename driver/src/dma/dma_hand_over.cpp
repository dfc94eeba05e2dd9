// Hand-over of completed frames: the lock hands the oldest one to the client or waits for one,
// the free takes a locked frame back.
#include "dma.h"
#include "dma_frames.h"
#include "log/log.h"
#include "request_completion.h"

namespace {

// The lock can wait no longer: the channel grabs but neither queue holds a transfer.
BOOLEAN stalled(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    const VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    return ctx->DmaState[c] == VELM_DMA_GRABBING && ch->Queue[0].Load == VELM_QUEUE_IDLE &&
           ch->Queue[1].Load == VELM_QUEUE_IDLE;
}

// Hands the oldest completed frame over: STATUS_SUCCESS with its record, STATUS_PENDING when
// none is waiting, or an error.
NTSTATUS buff_lock(PVELM_DEVICE_CONTEXT ctx, unsigned c, DMA_BUFFER_DATA* out) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    ULONG n;
    NTSTATUS status = VelmDMA_PopDone(ctx, c, &n);
    if (status != STATUS_SUCCESS)
        return status;
    VelmDMA_SetState(ch, n, DMA_BUFFER_LOCKED);
    VelmDMA_CopyRecord(ch, n, out);
    return STATUS_SUCCESS;
}

void complete_lock(PVELM_DEVICE_CONTEXT ctx, unsigned c, NTSTATUS status, ULONG_PTR bytes) {
    WDFREQUEST request = ctx->Dma[c].LockReq;
    ctx->Dma[c].LockReq = NULL;
    Velm_CompleteCancelable(request, status, bytes);
}

} // namespace

NTSTATUS VelmDMA_LockRequest(PVELM_DEVICE_CONTEXT ctx, unsigned c, WDFREQUEST request,
                             DMA_BUFFER_DATA* answer) {
    ctx->DmaError[c] = 0;
    NTSTATUS status = buff_lock(ctx, c, answer);
    if (status == STATUS_PENDING && stalled(ctx, c)) {
        ctx->DmaError[c] = VELM_DMA_ERROR_TRANSFER;
        return STATUS_INTERNAL_ERROR;
    }
    if (status == STATUS_PENDING)
        ctx->Dma[c].LockReq = request;
    return status;
}

void VelmDMA_ServeLock(PVELM_DEVICE_CONTEXT ctx, unsigned c, BOOLEAN failWhenStalled) {
    WDFREQUEST request = ctx->Dma[c].LockReq;
    if (!request)
        return;
    VELM_ANSWER_BUFFER_DATA* answer = NULL;
    NTSTATUS status =
        WdfRequestRetrieveOutputBuffer(request, sizeof(*answer), (PVOID*)&answer, NULL);
    if (!NT_SUCCESS(status)) {
        complete_lock(ctx, c, status, 0);
        return;
    }
    status = buff_lock(ctx, c, &answer->Data);
    if (status == STATUS_SUCCESS) {
        complete_lock(ctx, c, STATUS_SUCCESS, sizeof(*answer));
    } else if (status != STATUS_PENDING) {
        complete_lock(ctx, c, status, 0);
    } else if (failWhenStalled && stalled(ctx, c)) {
        ctx->DmaError[c] = VELM_DMA_ERROR_TRANSFER;
        complete_lock(ctx, c, STATUS_INTERNAL_ERROR, 0);
    }
}

void VelmDMA_EvtLockBuffCancel(WDFREQUEST request) {
    PVELM_DEVICE_CONTEXT ctx =
        Velm_DeviceContext(WdfIoQueueGetDevice(WdfRequestGetIoQueue(request)));
    for (auto& ch : ctx->Dma)
        if (ch.LockReq == request)
            ch.LockReq = NULL;
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}

NTSTATUS VelmDMA_BuffFree(PVELM_DEVICE_CONTEXT ctx, unsigned c, ULONG index) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    if (!ch->Frames || index >= ch->FrameCount || ch->Frames[index].State != DMA_BUFFER_LOCKED) {
        TalKM_LogOutput(LOG_ERR, "Invalid buffer to free: chnl=%i, buff=%i\r\n", (int)c,
                        (int)index);
        ctx->DmaError[c] = VELM_DMA_ERROR_BUFFER_DATA;
        return STATUS_INTERNAL_ERROR;
    }
    VelmFifo_Push(&ch->ReadyFifo, index);
    VelmDMA_SetState(ch, index, DMA_BUFFER_FREE);
    ctx->DmaError[c] = 0;
    // A queue left idle while the client held every frame starts again.
    VelmDMA_RetryIdleQueues(ctx, c);
    return STATUS_SUCCESS;
}
