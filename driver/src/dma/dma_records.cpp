// The driver's frame records and their copy in the client's DMA_BUFFER_DATA array.
#include "dma_frames.h"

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
    // The record does not hold its own number, so the caller supplies it.
    d->buff_index = n;
    d->count = f.Count;
}

} // namespace

// Does nothing unless both arrays exist and n is in range, so it may be called with no array
// registered.
void VelmDMA_PublishRecord(VELM_DMA_CHANNEL* ch, ULONG n) {
    if (ch->BuffData && ch->Frames && n < ch->FrameCount)
        fill(ch->Frames[n], n, &ch->BuffData[n]);
}

// The caller must pass n below FrameCount with Frames allocated; only the publishing step checks.
void VelmDMA_SetState(VELM_DMA_CHANNEL* ch, ULONG n, ULONG state) {
    ch->Frames[n].State = state;
    VelmDMA_PublishRecord(ch, n);
}

void VelmDMA_CopyRecord(const VELM_DMA_CHANNEL* ch, ULONG n, DMA_BUFFER_DATA* out) {
    // Keeps the client's own pointer in the answer, or 0 when no array is registered.
    out->user_addr = ch->BuffData ? ch->BuffData[n].user_addr : 0;
    fill(ch->Frames[n], n, out);
}

ULONG VelmDMA_FramesInBuffer(const VELM_DMA_CHANNEL* ch, ULONG slot) {
    if (slot >= ch->MdlCount || !ch->Mdl[slot] || ch->FrameSize == 0)
        return 0;
    // Rounds down: a buffer of 2.5 frames counts as 2.
    return MmGetMdlByteCount(ch->Mdl[slot]) / ch->FrameSize;
}

PUCHAR VelmDMA_FrameAddress(const VELM_DMA_CHANNEL* ch, ULONG n) {
    const VELM_FRAME& f = ch->Frames[n];
    auto* base =
        static_cast<PUCHAR>(MmGetSystemAddressForMdlSafe(ch->Mdl[f.Mdl], NormalPagePriority));
    return base ? base + (SIZE_T)f.MdlFrame * ch->FrameSize : NULL;
}
