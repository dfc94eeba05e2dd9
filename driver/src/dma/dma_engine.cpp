// The channel's DMA engine: capture switches, the bounded wait for the engine to stop, the two
// frame transactions and the hand-back of pending work from the interrupt routine.
#include "dma_frames.h"
#include "device_context.h"
#include "log/log.h"
#include "registers.h"

namespace {

// CaptureOff waits this long before its first look at the busy bit.
constexpr ULONG kCaptureSettleMicroseconds = 100;
constexpr unsigned kBusyPolls = 100;
constexpr ULONG kBusyPollMicroseconds = 10;
// The done, overrun, abort and pointer-list abort bits of both queues, the same eight events
// VelmDMA_Isr looks at.
constexpr ULONG64 kDmaEvents = velm_bit(VELM_IRQ_DMA1_DONE) | velm_bit(VELM_IRQ_DMA2_DONE) |
                               velm_bit(VELM_IRQ_FIFO1_OVERRUN) | velm_bit(VELM_IRQ_FIFO2_OVERRUN) |
                               velm_bit(VELM_IRQ_DMA1_ABORT) | velm_bit(VELM_IRQ_DMA2_ABORT) |
                               velm_bit(VELM_IRQ_PTRQ1_ABORT) | velm_bit(VELM_IRQ_PTRQ2_ABORT);

// WdfInterruptSynchronize passes a single context pointer, so arguments and result travel
// together. frames stays NULL unless takeFrames is set.
struct Quiesce {
    PVELM_DEVICE_CONTEXT ctx;
    unsigned c;
    BOOLEAN idleQueues;
    BOOLEAN takeFrames;
    VELM_FRAME* frames;
};

// Runs with the interrupt lock held, so the interrupt routine sees either none or all of these
// changes. It must not block or free pool at that level, which is why the records are only
// detached here.
BOOLEAN NTAPI quiesce(WDFINTERRUPT, WDFCONTEXT context) {
    auto* q = static_cast<Quiesce*>(context);
    VELM_DMA_CHANNEL* ch = &q->ctx->Dma[q->c];
    Velm_WriteReg(q->ctx, q->c, REG_IRQ_STATUS, kDmaEvents);
    // DpcFlags is shared by all channels: only this channel's two bits go, and atomically.
    InterlockedAnd(&q->ctx->DpcFlags, ~(VELM_DPC_DMA_0(q->c) | VELM_DPC_DMA_1(q->c)));
    // The interrupt routine flips this between 0 and 1 with each transfer end; loading starts with
    // queue 0 again.
    ch->Expected = 0;
    if (q->idleQueues)
        for (auto& queue : ch->Queue)
            queue.Load = VELM_QUEUE_IDLE;
    if (q->takeFrames) {
        // With Frames NULL, frame_of finds no record for a late event, so the caller can free the
        // array.
        q->frames = ch->Frames;
        ch->Frames = NULL;
    }
    return TRUE;
}

} // namespace

// Leaves capture off; start and resume pulse it before they load the queues.
void VelmDMA_PulseCapture(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    Velm_SetCaptureEnable(ctx, c, 1);
    Velm_SetCaptureEnable(ctx, c, 0);
}

// Busy-waits at most 100 + 100 * 10 = 1100 microseconds.
BOOLEAN VelmDMA_CaptureOff(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    Velm_SetCaptureEnable(ctx, c, 0);
    KeStallExecutionProcessor(kCaptureSettleMicroseconds);
    for (unsigned i = 0; i < kBusyPolls; ++i) {
        // A removed card reads all ones, so the busy bit never clears and only the poll limit ends
        // the loop.
        if (!Velm_ReadRegField(ctx, c, REG_STAT_DMA_PERF, VELM_DMA_BUSY, VELM_DMA_BUSY)) {
            TalKM_LogOutput(LOG_DMA, "DMA engine stopped successfully\r\n");
            return TRUE;
        }
        KeStallExecutionProcessor(kBusyPollMicroseconds);
    }
    TalKM_LogOutput(LOG_WRN, "DMA not stopped or card was removed \r\n");
    return FALSE;
}

NTSTATUS VelmDMA_CreateTransactions(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    for (auto& queue : ch->Queue) {
        // A transaction that still exists is kept, so a repeated call makes only what is lacking.
        if (queue.Transaction)
            continue;
        NTSTATUS status =
            WdfDmaTransactionCreate(ch->Enabler, WDF_NO_OBJECT_ATTRIBUTES, &queue.Transaction);
        if (!NT_SUCCESS(status)) {
            TalKM_LogOutput(LOG_ERR, "WdfDmaTransactionCreate failed, status=0x%08X\r\n",
                            (ULONG)status);
            // The clean-up below deletes whatever is not NULL, so the failed slot must be empty
            // first.
            queue.Transaction = NULL;
            VelmDMA_DeleteTransactions(ctx, c);
            return status;
        }
        queue.Initialized = FALSE;
    }
    return STATUS_SUCCESS;
}

void VelmDMA_DeleteTransactions(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    for (auto& queue : ctx->Dma[c].Queue) {
        if (queue.Transaction)
            WdfObjectDelete((WDFOBJECT)queue.Transaction);
        queue.Transaction = NULL;
        queue.Initialized = FALSE;
    }
}

VELM_FRAME* VelmDMA_Quiesce(PVELM_DEVICE_CONTEXT ctx, unsigned c, BOOLEAN idleQueues,
                            BOOLEAN takeFrames) {
    Quiesce q{ctx, c, idleQueues, takeFrames, NULL};
    // Without an interrupt object there is no routine to synchronise with, and a direct call does
    // the same work.
    if (ctx->Interrupt)
        WdfInterruptSynchronize(ctx->Interrupt, quiesce, &q);
    else
        quiesce(NULL, &q);
    return q.frames;
}
