// Loading a pointer queue: the pages of one frame from the transfer's scatter-gather list, or
// the skip page.
#include "dma.h"
#include "dma_frames.h"
#include "log/log.h"
#include "registers.h"

namespace {

// Turns one frame's scatter-gather list, or the skip page, into a queue's pointer list and hands
// that list to the card. The queues of a channel share the Ptrq array: queue q's list begins q *
// PtrqCount entries in, and the bus address given to the card uses the same offset. Both ways of
// loading keep one order: reset the queue, write the entries, set size and address, then strobe
// the load.
PULONG64 list_of(VELM_DMA_CHANNEL* ch, unsigned q) {
    return ch->Ptrq + (SIZE_T)q * ch->PtrqCount;
}

void reset_queue(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q) {
    Velm_StrobePtrq(ctx, c, q == 0 ? VELM_PTRQ1_RESET : VELM_PTRQ2_RESET);
}

void load_queue(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    Velm_SetPtrqSize(ctx, c, ch->PtrqCount);
    // The offset is in bytes here but in entries in list_of. With a PtrqCount of 512, queue 1
    // starts at entry 512, which is 4,096 bytes on.
    Velm_SetPtrqAddress(ctx, c, ch->PtrqBus + (ULONG64)q * ch->PtrqCount * sizeof(ULONG64));
    Velm_StrobePtrq(ctx, c, q == 0 ? VELM_PTRQ1_LOAD : VELM_PTRQ2_LOAD);
}

// Writes the pages of the list into queue q's pointer list; FALSE when they are not exactly the
// frame's pages.
BOOLEAN write_pages(VELM_DMA_CHANNEL* ch, unsigned q, const SCATTER_GATHER_LIST* sg) {
    PULONG64 list = list_of(ch, q);
    // VelmDMA_Prepare rounds FrameSize up to whole pages, so this division leaves no remainder.
    ULONG wanted = ch->FrameSize / VELM_DMA_PAGE_SIZE;
    ULONG pages = 0;
    for (ULONG i = 0; i < sg->NumberOfElements; ++i) {
        const SCATTER_GATHER_ELEMENT& e = sg->Elements[i];
        // A list entry stands for one whole page, so an element with a partial page cannot be
        // expressed.
        if (e.Length % VELM_DMA_PAGE_SIZE != 0) {
            TalKM_LogOutput(LOG_ERR, "SgList->Elements[i].Length%%DMA_PAGE_SIZE != 0\r\n");
            return FALSE;
        }
        for (ULONG offset = 0; offset < e.Length; offset += VELM_DMA_PAGE_SIZE) {
            if (pages >= VELM_PTRQ_MAX_PAGES) {
                TalKM_LogOutput(LOG_ERR, "Accident: PTRQ buffer too small!\r\n");
                return FALSE;
            }
            if (pages >= wanted)
                break; // more pages than the frame has: refused below
            list[pages++] = (ULONG64)e.Address.QuadPart + offset;
        }
    }
    if (pages != wanted || wanted == 0) {
        TalKM_LogOutput(LOG_ERR, "pages_num != ext->dma[chnl].frameSize/DMA_PAGE_SIZE\r\n");
        return FALSE;
    }
    return TRUE;
}

} // namespace

BOOLEAN VelmDMA_ProgramDma(WDFDMATRANSACTION, WDFDEVICE device, WDFCONTEXT context,
                           WDF_DMA_DIRECTION, PSCATTER_GATHER_LIST sg) {
    auto* queue = static_cast<VELM_DMA_QUEUE*>(context);
    if (!queue || !sg) {
        TalKM_LogOutput(LOG_ERR, "Pointers queue not defined \r\n");
        return FALSE;
    }
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(device);
    unsigned c = queue->Channel, q = queue->Index;
    reset_queue(ctx, c, q);
    // On failure the queue stays reset and is not loaded, and Programmed is not set.
    if (!write_pages(&ctx->Dma[c], q, sg))
        return FALSE;
    load_queue(ctx, c, q);
    queue->Programmed = TRUE;
    return TRUE;
}

void VelmDMA_SkipFrame(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    reset_queue(ctx, c, q);
    PULONG64 list = list_of(ch, q);
    for (ULONG i = 0; i < ch->PtrqCount; ++i)
        list[i] = ch->SkipBus;
    // A completion that finds this value ends without handing a frame to the client.
    ch->Queue[q].Load = VELM_QUEUE_SKIP;
    load_queue(ctx, c, q);
}

// Fills the whole array rather than PtrqCount entries, so the lists hold valid addresses wherever
// a new PtrqCount puts the second one.
void VelmDMA_FillWithSkipPage(VELM_DMA_CHANNEL* ch) {
    for (ULONG i = 0; i < VELM_PTRQ_ENTRIES; ++i)
        ch->Ptrq[i] = ch->SkipBus;
}
