// The interrupt routine's DMA part: ends of transfers (done or aborted) are recorded in the
// driver's own frame records and handed to the DPC; overruns and pointer-list aborts are logged.
// It runs at device interrupt level and touches no client memory.
#include "dma.h"
#include "device_context.h"
#include "log/log.h"
#include "registers.h"

namespace {

enum class TransferEnd { done, aborted };

constexpr ULONG64 kNoCard = ~0ull;

struct Bits {
    unsigned queue0, queue1;
};

const Bits kDone{VELM_IRQ_DMA1_DONE, VELM_IRQ_DMA2_DONE};
const Bits kAbort{VELM_IRQ_DMA1_ABORT, VELM_IRQ_DMA2_ABORT};
const Bits kOverrun{VELM_IRQ_FIFO1_OVERRUN, VELM_IRQ_FIFO2_OVERRUN};
const Bits kPtrqAbort{VELM_IRQ_PTRQ1_ABORT, VELM_IRQ_PTRQ2_ABORT};

ULONG64 bit_of(const Bits& bits, unsigned q) {
    return velm_bit(q == 0 ? bits.queue0 : bits.queue1);
}

// The record of the frame queue q was filling; NULL when it held the skip page or nothing.
VELM_FRAME* frame_of(VELM_DMA_CHANNEL* ch, unsigned q) {
    const VELM_DMA_QUEUE& queue = ch->Queue[q];
    VELM_FRAME* frames = ch->Frames;
    if (queue.Load != VELM_QUEUE_FRAME || !frames || queue.Buffer >= ch->FrameCount)
        return NULL;
    return &frames[queue.Buffer];
}

ULONG frame_counter(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    return (ULONG)Velm_ReadRegField(ctx, c, REG_STAT_DMA_PERF, VELM_DMA_FRAME_COUNT_FIRST,
                                    VELM_DMA_FRAME_COUNT_LAST);
}

// The number of the last frame whose completion is among `events`. The card's counter may
// already count the other queue's next frame, ended after the status was read: its done bit is
// then set, and a second read of the counter tells whether it came before the first.
ULONG last_frame_of(PVELM_DEVICE_CONTEXT ctx, unsigned c, ULONG64 events) {
    const ULONG64 done = velm_bit(VELM_IRQ_DMA1_DONE) | velm_bit(VELM_IRQ_DMA2_DONE);
    ULONG last = frame_counter(ctx, c);
    const ULONG64 later = Velm_ReadReg(ctx, c, REG_IRQ_STATUS) & done & ~events;
    if (later && frame_counter(ctx, c) == last)
        --last;
    return last & 0xFFFF;
}

// When queue q's last transfer ended, from the card's time stamp register.
ULONG end_time(ULONG64 stamps, unsigned q) {
    return (ULONG)(q == 0 ? velm_field_get(stamps, VELM_TIME1_FIRST, VELM_TIME1_LAST)
                          : velm_field_get(stamps, VELM_TIME2_FIRST, VELM_TIME2_LAST));
}

void record(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q, TransferEnd end, ULONG64 status,
            ULONG64 stamps, ULONG fnum) {
    VELM_FRAME* f = frame_of(&ctx->Dma[c], q);
    if (!f)
        return;
    f->Ts = end_time(stamps, q);
    if (end == TransferEnd::aborted) {
        f->DmaStatus = VELM_DMA_STATUS_ABORTED;
        return;
    }
    f->DmaStatus = VELM_DMA_STATUS_OK;
    f->Fnum = fnum;
    f->Epoch = ctx->Dma[c].CounterEpoch;
    f->Field = (status & velm_bit(VELM_IRQ_FIELD_INDICATOR)) ? 0x80 : 0;
    f->Count = Velm_ReadReg(ctx, c, q == 0 ? REG_DMA_COUNT1 : REG_DMA_COUNT2);
    // A card that left during the service reads all ones: nothing read belongs to the frame.
    if (stamps == kNoCard || f->Count == kNoCard)
        f->DmaStatus = VELM_DMA_STATUS_ABORTED;
}

// Transfers that ended on either queue, the expected queue first.
BOOLEAN transfer_ends(PVELM_DEVICE_CONTEXT ctx, unsigned c, ULONG64 events, ULONG64 status,
                      const Bits& bits, TransferEnd end, PULONG64 ack) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    unsigned first = (unsigned)ch->Expected;
    BOOLEAN expected = (events & bit_of(bits, first)) != 0;
    BOOLEAN other = (events & bit_of(bits, 1 - first)) != 0;
    BOOLEAN toggle = TRUE;
    if (!expected && other) {
        TalKM_LogOutput(LOG_WRN,
                        end == TransferEnd::done
                            ? "Accident: DMA%i_DONE came, but %i expected \r\n"
                            : "Accident: DMA_%i_ABORT came, but %i expected \r\n",
                        (int)(2 - first), (int)(first + 1));
        toggle = FALSE;
    }
    // Two completions in one pass: the earlier one has the number before the counter's. The
    // card may have used the queues out of the expected order, so their time stamps tell.
    // Neither queue ends again before its DPC reloads it: one read serves both.
    const ULONG64 stamps = expected || other ? Velm_ReadReg(ctx, c, REG_STAT_DMA_TIMESTAMP) : 0;
    const BOOLEAN both = expected && other;
    const unsigned earlier = !both                                                       ? first
                             : Velm_TimeBefore(end_time(stamps, 1), end_time(stamps, 0)) ? 1
                                                                                         : 0;
    const ULONG last =
        end == TransferEnd::done && (expected || other) ? last_frame_of(ctx, c, events) : 0;
    for (unsigned i = 0; i < 2; ++i) {
        unsigned q = i == 0 ? first : 1 - first;
        if (!(events & bit_of(bits, q)))
            continue;
        *ack |= bit_of(bits, q);
        record(ctx, c, q, end, status, stamps, (last - (both && q == earlier ? 1 : 0)) & 0xFFFF);
        if (toggle)
            ch->Expected = 1 - ch->Expected;
        InterlockedOr(&ctx->DpcFlags, q == 0 ? VELM_DPC_DMA_0(c) : VELM_DPC_DMA_1(c));
        Velm_StrobePtrq(ctx, c, q == 0 ? VELM_PTRQ1_RESET : VELM_PTRQ2_RESET);
    }
    return expected || other;
}

BOOLEAN logged_only(unsigned c, ULONG64 events, const Bits& bits, PCSTR format, PULONG64 ack,
                    const VELM_DMA_CHANNEL* ch) {
    BOOLEAN handled = FALSE;
    for (unsigned q = 0; q < 2; ++q) {
        if (!(events & bit_of(bits, q)))
            continue;
        *ack |= bit_of(bits, q);
        TalKM_LogOutput(LOG_WRN, format, (int)(q + 1), (int)c, (int)ch->Queue[q].Buffer);
        handled = TRUE;
    }
    return handled;
}

} // namespace

unsigned VelmDMA_FirstEnded(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    const VELM_FRAME* f0 = frame_of(&ctx->Dma[c], 0);
    const VELM_FRAME* f1 = frame_of(&ctx->Dma[c], 1);
    return f0 && f1 && Velm_TimeBefore(f1->Ts, f0->Ts) ? 1 : 0;
}

BOOLEAN VelmDMA_Isr(PVELM_DEVICE_CONTEXT ctx, unsigned c, ULONG64 mask, ULONG64 status,
                    PULONG64 ack) {
    ULONG64 events = status & mask;
    const VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    BOOLEAN handled = transfer_ends(ctx, c, events, status, kDone, TransferEnd::done, ack);
    handled = logged_only(c, events, kOverrun, "FIFO_%i_OVERRUN IRQ for Channel %i, buff#=%i\r\n",
                          ack, ch) ||
              handled;
    handled = transfer_ends(ctx, c, events, status, kAbort, TransferEnd::aborted, ack) || handled;
    handled = logged_only(c, events, kPtrqAbort, "PTRQ%i abort IRQ for Channel %i, buff#=%i\r\n",
                          ack, ch) ||
              handled;
    return handled;
}
