// The DPC's part for one completed transfer: the frame joins DoneFifo (and a pending snap), the
// queue takes its next transfer, and a waiting lock is served.
#include "dma.h"
#include "dma_frames.h"
#include "device_context.h"
#include "log/log.h"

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
    VelmFifo_Push(&ch->ReadyFifo, n);
    VelmDMA_SetState(ch, n, DMA_BUFFER_FREE);
}

} // namespace

void VelmDMA_DoDPC(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q) {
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
