// The transfers of one pointer queue: taking a free frame, starting it, reusing the oldest
// completed frame and restarting a queue after a pause.
#include "dma.h"
#include "dma_frames.h"
#include "log/log.h"

namespace {

// Beyond the free state, the frame's position must lie inside its image buffer, because
// StartNextFrame computes the transfer address from it unchecked.
BOOLEAN usable(const VELM_DMA_CHANNEL* ch, ULONG n) {
    if (!ch->Frames || n >= ch->FrameCount)
        return FALSE;
    const VELM_FRAME& f = ch->Frames[n];
    return f.State == DMA_BUFFER_FREE && f.MdlFrame < VelmDMA_FramesInBuffer(ch, f.Mdl);
}

// Initialized is TRUE only while the transaction holds a transfer that finish_transfer has to end.
// On failure the transaction is released again and stays usable for a later frame.
NTSTATUS execute(VELM_DMA_QUEUE* queue, PMDL mdl, PUCHAR va, ULONG length) {
    NTSTATUS status = WdfDmaTransactionInitialize(queue->Transaction, VelmDMA_ProgramDma,
                                                  WdfDmaDirectionReadFromDevice, mdl, va, length);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfDmaTransactionInitialize failed, status=0x%08X\r\n",
                        (ULONG)status);
        return status;
    }
    queue->Initialized = TRUE;
    // Cleared before Execute so that a value left by the previous transfer cannot pass for this
    // one's.
    queue->Programmed = FALSE;
    // The queue is the context handed to the VelmDMA_ProgramDma callback.
    status = WdfDmaTransactionExecute(queue->Transaction, queue);
    // Execute can succeed although the card was not programmed. Such a transfer would never
    // complete, so it counts as failed.
    if (NT_SUCCESS(status) && !queue->Programmed)
        status = STATUS_INTERNAL_ERROR;
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfDmaTransactionExecute failed, status=0x%08X\r\n",
                        (ULONG)status);
        WdfDmaTransactionRelease(queue->Transaction);
        queue->Initialized = FALSE;
    }
    return status;
}

} // namespace

// Writes *n only on success. The number has then left ReadyFifo, and the caller must start the
// frame or give it back.
NTSTATUS VelmDMA_SwitchFrame(PVELM_DEVICE_CONTEXT ctx, unsigned c, PULONG n) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    ULONG next;
    if (!VelmFifo_Pop(&ch->ReadyFifo, &next)) {
        TalKM_LogOutput(LOG_WRN, "ReadyFifo is empty: chnl=%i\r\n", (int)c);
        return STATUS_INTERNAL_ERROR;
    }
    if (!usable(ch, next)) {
        TalKM_LogOutput(LOG_ERR, "Accident: buffer %i is not free, chnl=%i\r\n", (int)next, (int)c);
        return STATUS_INTERNAL_ERROR;
    }
    *n = next;
    return STATUS_SUCCESS;
}

NTSTATUS VelmDMA_StartNextFrame(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q, ULONG n) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    VELM_DMA_QUEUE* queue = &ch->Queue[q];
    if (!queue->Transaction) {
        // The frame was popped by the caller and is in neither ring; without this it would be lost
        // to the channel.
        VelmDMA_GiveBack(ch, n);
        return STATUS_INTERNAL_ERROR;
    }
    const VELM_FRAME& f = ch->Frames[n];
    PMDL mdl = ch->Mdl[f.Mdl];
    // The cast widens the product to pointer size: with FrameSize 4000000, frame 2 of its buffer
    // starts 8000000 bytes in.
    PUCHAR va =
        static_cast<PUCHAR>(MmGetMdlVirtualAddress(mdl)) + (SIZE_T)f.MdlFrame * ch->FrameSize;
    // The queue knows its frame before the card can complete it.
    queue->Buffer = n;
    queue->Load = VELM_QUEUE_FRAME;
    VelmDMA_SetState(ch, n, DMA_BUFFER_IN_DMA);
    NTSTATUS status = execute(queue, mdl, va, ch->FrameSize);
    if (!NT_SUCCESS(status)) {
        // Idle first, so that the interrupt routine no longer writes results into a frame that is
        // free again.
        queue->Load = VELM_QUEUE_IDLE;
        VelmDMA_GiveBack(ch, n);
    }
    return status;
}

// Gives up a completed frame the client has not fetched. Its number goes through ReadyFifo, so the
// usual check in SwitchFrame applies; when that ring was empty, the same number comes straight
// back.
NTSTATUS VelmDMA_ReuseFrame(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    ULONG n;
    // PopDone reports an empty ring as STATUS_PENDING, which NT_SUCCESS would accept, leaving n
    // unset.
    if (VelmDMA_PopDone(ctx, c, &n) != STATUS_SUCCESS) {
        TalKM_LogOutput(LOG_ERR, "Accident: VelmDMA_BuffLock failed!\r\n");
        return STATUS_INTERNAL_ERROR;
    }
    VelmDMA_GiveBack(ch, n);
    NTSTATUS status = VelmDMA_SwitchFrame(ctx, c, &n);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "Accident: VelmDMA_SwitchFrame in reuse failed!\r\n");
        return status;
    }
    return VelmDMA_StartNextFrame(ctx, c, q, n);
}

// Falls back in order: free frame, skip page, oldest completed frame. A free frame whose transfer
// fails to start ends the attempt without trying the others.
NTSTATUS VelmDMA_RefillQueue(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    ULONG n;
    NTSTATUS status = VelmDMA_SwitchFrame(ctx, c, &n);
    if (NT_SUCCESS(status)) {
        status = VelmDMA_StartNextFrame(ctx, c, q, n);
        if (!NT_SUCCESS(status))
            TalKM_LogOutput(LOG_ERR, "VelmDMA_StartNextFrame failed, status=0x%08X\r\n",
                            (ULONG)status);
        return status;
    }
    // With the flag set, completed frames are kept and the new picture is dropped; without it, the
    // oldest completed one is overwritten.
    if (ch->SkipFlag) {
        VelmDMA_SkipFrame(ctx, c, q);
        return STATUS_SUCCESS;
    }
    // Tested beforehand because this is an ordinary state with a slow client, whereas ReuseFrame
    // logs an empty DoneFifo as an error.
    if (ch->DoneFifo.Count == 0) { // the client holds every frame the queue could take
        TalKM_LogOutput(LOG_DMA, "No frame to record into, queue %i idle, chnl=%i\r\n", (int)q,
                        (int)c);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    status = VelmDMA_ReuseFrame(ctx, c, q);
    if (!NT_SUCCESS(status))
        TalKM_LogOutput(LOG_ERR, "VelmDMA_ReuseFrame failed, status=0x%08X\r\n", (ULONG)status);
    return status;
}

void VelmDMA_RetryIdleQueues(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    if (ctx->DmaState[c] != VELM_DMA_GRABBING)
        return;
    // The count is read anew for each queue: with one free frame and both queues idle, queue 0
    // takes it and queue 1 stays idle.
    for (unsigned q = 0; q < 2; ++q)
        if (ctx->Dma[c].Queue[q].Load == VELM_QUEUE_IDLE && ctx->Dma[c].ReadyFifo.Count)
            VelmDMA_RefillQueue(ctx, c, q);
}

// Relies on PauseGrabbing keeping Load and Buffer, and needs new transactions first because the
// pause deleted the old ones.
NTSTATUS VelmDMA_RestartQueue(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q) {
    VELM_DMA_QUEUE* queue = &ctx->Dma[c].Queue[q];
    switch (queue->Load) {
    case VELM_QUEUE_FRAME: {
        // StartNextFrame returns without touching Load when the queue has no transaction; the
        // queue must then already be idle, since its frame has been given back.
        queue->Load = VELM_QUEUE_IDLE;
        NTSTATUS status = VelmDMA_StartNextFrame(ctx, c, q, queue->Buffer);
        if (!NT_SUCCESS(status))
            TalKM_LogOutput(LOG_ERR, "VelmDMA_StartNextFrame failed, status=0x%08X\r\n",
                            (ULONG)status);
        return status;
    }
    case VELM_QUEUE_SKIP:
        VelmDMA_SkipFrame(ctx, c, q);
        return STATUS_SUCCESS;
    default:
        return VelmDMA_RefillQueue(ctx, c, q);
    }
}
