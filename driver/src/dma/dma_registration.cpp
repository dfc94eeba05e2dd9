// Registration of the client's frame memory and of its DMA_BUFFER_DATA array; both stay pending
// until grabbing stops on the channel or they are cancelled.
#include "dma.h"
#include "dma_frames.h"
#include "log/log.h"
#include "request_completion.h"

namespace {

// Collects the client's frame buffers and then its record array, and ties each to a request held
// pending. The order is fixed: VelmDMA_Prepare sets FrameSize, VelmDMA_AddImageBuffer adds buffers
// and sums their frames in BuffCount, and VelmDMA_SetImageDataBuffer must then bring exactly that
// many records. Both need a stopped channel, and only STATUS_PENDING means that the request was
// kept. The cancel routines stop the channel before they complete a request, because completion
// gives the memory back to the client.
NTSTATUS refuse(PVELM_DEVICE_CONTEXT ctx, unsigned c, ULONG error, NTSTATUS status) {
    ctx->DmaError[c] = error;
    return status;
}

BOOLEAN grabbing_stopped(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    if (ctx->DmaState[c] == VELM_DMA_STOPPED)
        return TRUE;
    TalKM_LogOutput(LOG_ERR, "Grabbing is not stopped! Is should be stopped before\n");
    return FALSE;
}

// Numbers every frame of the registered buffers, in registration order.
void number_frames(VELM_DMA_CHANNEL* ch) {
    // n runs on across buffers while k restarts in each. With buffers of 2 and 3 frames, frame 3
    // gets Mdl 1 and MdlFrame 1.
    ULONG n = 0;
    for (ULONG slot = 0; slot < ch->MdlCount; ++slot) {
        ULONG frames = VelmDMA_FramesInBuffer(ch, slot);
        for (ULONG k = 0; k < frames && n < ch->FrameCount; ++k, ++n) {
            ch->Frames[n] = {};
            ch->Frames[n].State = DMA_BUFFER_FREE;
            ch->Frames[n].Mdl = slot;
            ch->Frames[n].MdlFrame = k;
            VelmDMA_PublishRecord(ch, n);
        }
    }
}

// An earlier array registration ends when a new one replaces it.
void drop_buffer_data(VELM_DMA_CHANNEL* ch) {
    if (ch->BuffDataReq)
        Velm_CompleteCancelable(ch->BuffDataReq, STATUS_CANCELLED, 0);
    // Completing the request releases the client's array, so the mapped pointer must not outlive
    // it.
    ch->BuffDataReq = NULL;
    ch->BuffData = NULL;
    if (ch->Frames)
        ExFreePoolWithTag(ch->Frames, VELM_POOL_TAG);
    ch->Frames = NULL;
    ch->FrameCount = 0;
}

} // namespace

NTSTATUS VelmDMA_AddImageBuffer(PVELM_DEVICE_CONTEXT ctx, unsigned c, WDFREQUEST request,
                                PMDL mdl) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    // FrameSize is 0 until a prepare succeeds, and again after one is refused; the divisions below
    // rely on this check.
    if (!grabbing_stopped(ctx, c) || ch->FrameSize == 0)
        return refuse(ctx, c, VELM_DMA_ERROR_NOT_PREPARED, STATUS_INVALID_DEVICE_STATE);
    ULONG length = MmGetMdlByteCount(mdl);
    if (length < ch->FrameSize)
        return STATUS_BUFFER_TOO_SMALL;
    if (MmGetMdlByteOffset(mdl) != 0) // frames are whole pages from the buffer's start
        return refuse(ctx, c, VELM_DMA_ERROR_BUFFER_DATA, STATUS_INVALID_PARAMETER);
    // At most BUFF_ARR_LEN - 1 buffers are taken.
    if (ch->MdlCount == BUFF_ARR_LEN - 1) {
        TalKM_LogOutput(LOG_ERR, "ext->dma[chnl].mdl_count == BUFF_ARR_LEN-1 \r\n");
        return STATUS_INTERNAL_ERROR;
    }
    ch->Mdl[ch->MdlCount] = mdl;
    // The request shares its index with the MDL, and VelmDMA_EvtBuffCancel searches BuffReq up to
    // MdlCount.
    ch->BuffReq[ch->MdlCount] = request;
    ++ch->MdlCount;
    // This must be the same rounded-down division as in VelmDMA_FramesInBuffer, or BuffCount would
    // differ from the number of frames that get numbered.
    ch->BuffCount += length / ch->FrameSize;
    ctx->DmaError[c] = 0;
    return STATUS_PENDING;
}

NTSTATUS VelmDMA_SetImageDataBuffer(PVELM_DEVICE_CONTEXT ctx, unsigned c, WDFREQUEST request,
                                    PMDL mdl) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    if (!grabbing_stopped(ctx, c))
        return refuse(ctx, c, VELM_DMA_ERROR_NOT_PREPARED, STATUS_INVALID_DEVICE_STATE);
    ULONG n = MmGetMdlByteCount(mdl) / sizeof(DMA_BUFFER_DATA);
    // Every frame needs its own record, so buffers of 2 and 3 frames require an array of exactly
    // 5.
    if (n != ch->BuffCount || n == 0) {
        TalKM_LogOutput(LOG_ERR, "Incorrect buff_n value: buff_n=%i, buff_count=%i \r\n", (int)n,
                        (int)ch->BuffCount);
        return refuse(ctx, c, VELM_DMA_ERROR_BUFFER_DATA, STATUS_INTERNAL_ERROR);
    }
    auto* array =
        static_cast<DMA_BUFFER_DATA*>(MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority));
    // Mapping and allocation both come before drop_buffer_data, so a failure leaves the earlier
    // registration as it was.
    auto* frames = static_cast<VELM_FRAME*>(
        ExAllocatePoolWithTag(NonPagedPool, (SIZE_T)n * sizeof(VELM_FRAME), VELM_POOL_TAG));
    if (!array || !frames) {
        if (frames)
            ExFreePoolWithTag(frames, VELM_POOL_TAG);
        return refuse(ctx, c, VELM_DMA_ERROR_BUFFER_DATA, STATUS_INTERNAL_ERROR);
    }
    drop_buffer_data(ch);
    ch->BuffData = array;
    ch->Frames = frames;
    // Has to be set before number_frames, which stops at FrameCount, as does the publishing of
    // each record.
    ch->FrameCount = n;
    number_frames(ch);
    ch->BuffDataReq = request;
    ctx->DmaError[c] = 0;
    return STATUS_PENDING;
}

void VelmDMA_EvtBuffCancel(WDFREQUEST request) {
    PVELM_DEVICE_CONTEXT ctx =
        Velm_DeviceContext(WdfIoQueueGetDevice(WdfRequestGetIoQueue(request)));
    BOOLEAN found = FALSE;
    for (unsigned c = 0; c < VELM_CHANNELS; ++c) {
        VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
        for (ULONG i = 0; i < ch->MdlCount; ++i) {
            if (ch->BuffReq[i] != request)
                continue;
            ch->BuffReq[i] = NULL; // completed below, once the engine no longer writes
            found = TRUE;
            VelmDMA_StopGrabbing(ctx, c);
            break;
        }
    }
    if (!found)
        TalKM_LogOutput(LOG_ERR, "Accident: VelmDMA_EvtBuffCancel -> Request not found!\r\n");
    // Reached even when no channel held the request, since a cancelled request must still be
    // completed.
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}

void VelmDMA_EvtBuffDataCancel(WDFREQUEST request) {
    PVELM_DEVICE_CONTEXT ctx =
        Velm_DeviceContext(WdfIoQueueGetDevice(WdfRequestGetIoQueue(request)));
    for (unsigned c = 0; c < VELM_CHANNELS; ++c) {
        VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
        if (ch->BuffDataReq != request)
            continue;
        // Cleared before the stop, so that nothing done there can find this request and complete
        // it a second time.
        ch->BuffDataReq = NULL;
        VelmDMA_StopGrabbing(ctx, c);
    }
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}

ULONG VelmDMA_FramesInBuffer(const VELM_DMA_CHANNEL* ch, ULONG slot) {
    // An unused slot or an unprepared channel gives 0, which also keeps the division from a zero
    // FrameSize.
    if (slot >= ch->MdlCount || !ch->Mdl[slot] || ch->FrameSize == 0)
        return 0;
    return MmGetMdlByteCount(ch->Mdl[slot]) / ch->FrameSize;
}

PUCHAR VelmDMA_FrameAddress(const VELM_DMA_CHANNEL* ch, ULONG n) {
    const VELM_FRAME& f = ch->Frames[n];
    auto* base =
        static_cast<PUCHAR>(MmGetSystemAddressForMdlSafe(ch->Mdl[f.Mdl], NormalPagePriority));
    // Frames lie back to back, so MdlFrame 2 begins two FrameSize past the base. The result is
    // NULL when the buffer cannot be mapped, and callers must check for it.
    return base ? base + (SIZE_T)f.MdlFrame * ch->FrameSize : NULL;
}
