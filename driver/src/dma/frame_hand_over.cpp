// A completed frame's way from the DPC to the client and back, in the order it takes it: the
// transfer ends and the frame joins DoneFifo, a lock takes the oldest completed frame (the two
// oldest ordered by frame number) and hands its record over, the free gives it back to
// ReadyFifo. Then the driver's frame records and the two rings of buffer numbers they move
// through. All of it runs under the device lock.
#include "dma.h"
#include "dma_frames.h"
#include "log/log.h"
#include "request_completion.h"

// ---- the transfer ends (DPC) ---------------------------------------------------------------

namespace {

// Ends the transaction of queue q's transfer; FALSE when it could not be ended.
BOOLEAN finish_transfer(VELM_DMA_QUEUE* queue) {
    if (!queue->Transaction || !queue->Initialized) {
        TalKM_LogOutput(LOG_WRN, "DMA transaction of queue %i does not exist\r\n",
                        (int)queue->Index);
        return FALSE;
    }
    NTSTATUS status = STATUS_SUCCESS;
    BOOLEAN finished = WdfDmaTransactionDmaCompleted(queue->Transaction, &status);
    if (!finished || !NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfDmaTransactionDmaCompleted failed, status=0x%08X\r\n",
                        (ULONG)status);
        return FALSE;
    }
    queue->Initialized = FALSE;
    status = WdfDmaTransactionRelease(queue->Transaction);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfDmaTransactionRelease failed, status=0x%08X\r\n",
                        (ULONG)status);
        return FALSE;
    }
    return TRUE;
}

// Frame n, just completed, waits in DoneFifo for the client.
void frame_done(PVELM_DEVICE_CONTEXT ctx, unsigned c, ULONG n) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    VelmDMA_SnapCopy(ctx, c, n);
    VelmDMA_SetState(ch, n, DMA_BUFFER_DMA_DONE);
    VelmFifo_Push(&ch->DoneFifo, n);
}

// The transfer queue q held has ended: its frame is done, or back among the free ones when its
// transaction could not be ended.
void take_back(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    VELM_DMA_QUEUE* queue = &ch->Queue[q];
    LONG load = queue->Load;
    queue->Load = VELM_QUEUE_IDLE;
    if (load != VELM_QUEUE_FRAME)
        return;
    ULONG n = queue->Buffer;
    if (finish_transfer(queue)) {
        frame_done(ctx, c, n);
        return;
    }
    VelmDMA_GiveBack(ch, n);
}

// Completion of one transfer of the channel's queue q.
void complete_transfer(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q) {
    Velm_ClearDPCFlag(ctx, q == 0 ? VELM_DPC_DMA_0(c) : VELM_DPC_DMA_1(c));
    if (ctx->DmaState[c] != VELM_DMA_GRABBING) {
        TalKM_LogOutput(LOG_WRN, "DMA completion on a channel that does not grab, chnl=%i\r\n",
                        (int)c);
        return;
    }
    take_back(ctx, c, q);
    // A waiting client gets the frame before the queue could record over it.
    VelmDMA_ServeLock(ctx, c, FALSE);
    VelmDMA_RefillQueue(ctx, c, q);
    VelmDMA_RetryIdleQueues(ctx, c);
    VelmDMA_ServeLock(ctx, c, TRUE);
}

} // namespace

void VelmDMA_DoDPC(PVELM_DEVICE_CONTEXT ctx, unsigned c, LONG flags) {
    // The older frame joins DoneFifo first, so a waiting lock is never served the newer. Only
    // records whose flag was read are complete: the other queue may be in DMA, its record being
    // written by the interrupt routine.
    const LONG both = VELM_DPC_DMA_0(c) | VELM_DPC_DMA_1(c);
    const unsigned first = (flags & both) == both ? VelmDMA_FirstEnded(ctx, c) : 0;
    const unsigned order[2] = {first, 1 - first};
    for (unsigned q : order)
        if (flags & (q == 0 ? VELM_DPC_DMA_0(c) : VELM_DPC_DMA_1(c)))
            complete_transfer(ctx, c, q);
}

// ---- the oldest completed frame ------------------------------------------------------------

NTSTATUS VelmDMA_PopDone(PVELM_DEVICE_CONTEXT ctx, unsigned c, PULONG n) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    VELM_BUFFER_FIFO* done = &ch->DoneFifo;
    if (done->Count == 0) {
        TalKM_LogOutput(LOG_DMA, "Frame NOT ready 0, chnl=%i \r\n", (int)c);
        return STATUS_PENDING;
    }
    if (!ch->Frames) {
        ctx->DmaError[c] = VELM_DMA_ERROR_BUFFER_DATA;
        return STATUS_INTERNAL_ERROR;
    }
    if (done->Count >= 2) {
        ULONG b0 = VelmFifo_Peek(done, 0), b1 = VelmFifo_Peek(done, 1);
        if (b0 >= ch->FrameCount || b1 >= ch->FrameCount) {
            ctx->DmaError[c] = VELM_DMA_ERROR_BUFFER_DATA;
            return STATUS_INTERNAL_ERROR;
        }
        const VELM_FRAME& r0 = ch->Frames[b0];
        const VELM_FRAME& r1 = ch->Frames[b1];
        ULONG f0 = r0.Fnum, f1 = r1.Fnum;
        if (r0.Epoch == r1.Epoch && Velm_FrameBefore(f1, f0)) {
            TalKM_LogOutput(LOG_DMA,
                            "Switching buffers in DoneFifo, chnl=%i, buff_0=%i, buff_1=%i, "
                            "num_0=%i, num_1=%i\r\n",
                            (int)c, (int)b0, (int)b1, (int)f0, (int)f1);
            VelmFifo_SwapOldest(done);
        }
    }
    VelmFifo_Pop(done, n);
    if (*n >= ch->FrameCount || ch->Frames[*n].State != DMA_BUFFER_DMA_DONE)
        return STATUS_PENDING;
    return STATUS_SUCCESS;
}

// ---- the lock hands it over ----------------------------------------------------------------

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

// ---- the free takes it back ----------------------------------------------------------------

NTSTATUS VelmDMA_BuffFree(PVELM_DEVICE_CONTEXT ctx, unsigned c, ULONG index) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    if (!ch->Frames || index >= ch->FrameCount || ch->Frames[index].State != DMA_BUFFER_LOCKED) {
        TalKM_LogOutput(LOG_ERR, "Invalid buffer to free: chnl=%i, buff=%i\r\n", (int)c,
                        (int)index);
        ctx->DmaError[c] = VELM_DMA_ERROR_BUFFER_DATA;
        return STATUS_INTERNAL_ERROR;
    }
    VelmDMA_GiveBack(ch, index);
    ctx->DmaError[c] = 0;
    // A queue left idle while the client held every frame starts again.
    VelmDMA_RetryIdleQueues(ctx, c);
    return STATUS_SUCCESS;
}

void VelmDMA_GiveBack(VELM_DMA_CHANNEL* ch, ULONG n) {
    VelmFifo_Push(&ch->ReadyFifo, n);
    VelmDMA_SetState(ch, n, DMA_BUFFER_FREE);
}

// ---- the frame records, copied into the client's DMA_BUFFER_DATA array ---------------------

namespace {

// Every field but user_addr, which belongs to the client.
void fill(const VELM_FRAME& f, ULONG n, DMA_BUFFER_DATA* d) {
    d->fnum = f.Fnum;
    d->ts = f.Ts;
    d->dma_status = f.DmaStatus;
    d->field = f.Field;
    d->state = f.State;
    d->n_mdl = f.Mdl;
    d->n_mdl_buff = f.MdlFrame;
    d->buff_index = n;
    d->count = f.Count;
}

} // namespace

void VelmDMA_PublishRecord(VELM_DMA_CHANNEL* ch, ULONG n) {
    if (ch->BuffData && ch->Frames && n < ch->FrameCount)
        fill(ch->Frames[n], n, &ch->BuffData[n]);
}

void VelmDMA_SetState(VELM_DMA_CHANNEL* ch, ULONG n, ULONG state) {
    ch->Frames[n].State = state;
    VelmDMA_PublishRecord(ch, n);
}

void VelmDMA_CopyRecord(const VELM_DMA_CHANNEL* ch, ULONG n, DMA_BUFFER_DATA* out) {
    out->user_addr = ch->BuffData ? ch->BuffData[n].user_addr : 0;
    fill(ch->Frames[n], n, out);
}

// ---- the rings of buffer numbers: ReadyFifo and DoneFifo -----------------------------------

namespace {

ULONG position(const VELM_BUFFER_FIFO* fifo, ULONG i) {
    return (fifo->Head + i) % fifo->Capacity;
}

} // namespace

BOOLEAN VelmFifo_Reserve(VELM_BUFFER_FIFO* fifo, ULONG capacity) {
    VelmFifo_Clear(fifo);
    if (capacity <= fifo->Capacity)
        return TRUE;
    auto* items = static_cast<PULONG>(
        ExAllocatePoolWithTag(NonPagedPool, (SIZE_T)capacity * sizeof(ULONG), VELM_FIFO_TAG));
    if (!items)
        return FALSE;
    VelmFifo_Free(fifo);
    fifo->Items = items;
    fifo->Capacity = capacity;
    return TRUE;
}

void VelmFifo_Free(VELM_BUFFER_FIFO* fifo) {
    if (fifo->Items)
        ExFreePoolWithTag(fifo->Items, VELM_FIFO_TAG);
    *fifo = {};
}

void VelmFifo_Clear(VELM_BUFFER_FIFO* fifo) {
    fifo->Head = 0;
    fifo->Count = 0;
}

BOOLEAN VelmFifo_Push(VELM_BUFFER_FIFO* fifo, ULONG number) {
    if (fifo->Count >= fifo->Capacity)
        return FALSE;
    fifo->Items[position(fifo, fifo->Count)] = number;
    ++fifo->Count;
    return TRUE;
}

BOOLEAN VelmFifo_Pop(VELM_BUFFER_FIFO* fifo, PULONG number) {
    if (fifo->Count == 0)
        return FALSE;
    *number = fifo->Items[fifo->Head];
    fifo->Head = position(fifo, 1);
    --fifo->Count;
    return TRUE;
}

ULONG VelmFifo_Peek(const VELM_BUFFER_FIFO* fifo, ULONG i) {
    return fifo->Items[position(fifo, i)];
}

void VelmFifo_SwapOldest(VELM_BUFFER_FIFO* fifo) {
    ULONG first = position(fifo, 0), second = position(fifo, 1);
    ULONG number = fifo->Items[first];
    fifo->Items[first] = fifo->Items[second];
    fifo->Items[second] = number;
}
