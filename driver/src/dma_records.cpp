// The driver's frame records and their copy in the client's DMA_BUFFER_DATA array.
#include "dma_frames.h"

// Does nothing when either array is absent or n is out of range. user_addr is deliberately not
// written: the value already in the client's array stays.
void VelmDMA_PublishRecord(VELM_DMA_CHANNEL* ch, ULONG n) {
    if (!ch->BuffData || !ch->Frames || n >= ch->FrameCount)
        return;
    const VELM_FRAME& f = ch->Frames[n];
    DMA_BUFFER_DATA* d = &ch->BuffData[n];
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

// Frames is indexed before the checks in VelmDMA_PublishRecord run, so the caller must pass an
// existing frame.
void VelmDMA_SetState(VELM_DMA_CHANNEL* ch, ULONG n, ULONG state) {
    ch->Frames[n].State = state;
    VelmDMA_PublishRecord(ch, n);
}

void VelmDMA_CopyRecord(const VELM_DMA_CHANNEL* ch, ULONG n, DMA_BUFFER_DATA* out) {
    const VELM_FRAME& f = ch->Frames[n];
    out->fnum = f.Fnum;
    out->ts = f.Ts;
    out->dma_status = f.DmaStatus;
    // The driver's own record has no user address, so it is read back from the client's array, or
    // reported as 0 without one.
    out->user_addr = ch->BuffData ? ch->BuffData[n].user_addr : 0;
    out->field = f.Field;
    out->state = f.State;
    out->n_mdl = f.Mdl;
    out->n_mdl_buff = f.MdlFrame;
    out->buff_index = n;
    out->count = f.Count;
}

ULONG VelmDMA_FramesInBuffer(const VELM_DMA_CHANNEL* ch, ULONG slot) {
    if (slot >= ch->MdlCount || !ch->Mdl[slot] || ch->FrameSize == 0)
        return 0;
    // Whole frames only: 10000 bytes with a FrameSize of 4096 give 2.
    return MmGetMdlByteCount(ch->Mdl[slot]) / ch->FrameSize;
}

PUCHAR VelmDMA_FrameAddress(const VELM_DMA_CHANNEL* ch, ULONG n) {
    const VELM_FRAME& f = ch->Frames[n];
    auto* base =
        static_cast<PUCHAR>(MmGetSystemAddressForMdlSafe(ch->Mdl[f.Mdl], NormalPagePriority));
    // MdlFrame counts frames within its own MDL. The cast widens the product, and NULL means the
    // mapping failed.
    return base ? base + (SIZE_T)f.MdlFrame * ch->FrameSize : NULL;
}
