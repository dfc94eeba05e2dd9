// Per-channel DMA resources made at hardware preparation: enabler, pointer lists, skip page and
// snap timer; and their release.
#include "dma.h"
#include "dma_frames.h"
#include "log/log.h"

namespace {

// Yields two addresses of the same memory: va for the driver and bus for the card. Both are
// written only on success.
NTSTATUS common_buffer(WDFDMAENABLER enabler, ULONG length, WDFCOMMONBUFFER* buffer, PVOID* va,
                       ULONG64* bus) {
    NTSTATUS status = WdfCommonBufferCreate(enabler, length, WDF_NO_OBJECT_ATTRIBUTES, buffer);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfCommonBufferCreate failed, status=0x%08X\r\n", (ULONG)status);
        return status;
    }
    *va = WdfCommonBufferGetAlignedVirtualAddress(*buffer);
    *bus = (ULONG64)WdfCommonBufferGetAlignedLogicalAddress(*buffer).QuadPart;
    // The framework does not promise cleared memory, and the card may read this buffer.
    RtlZeroMemory(*va, length);
    return STATUS_SUCCESS;
}

NTSTATUS create_enabler(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    WDF_DMA_ENABLER_CONFIG config;
    // Scatter/gather with 64-bit addresses, where VELM_DMA_MAX_LENGTH bounds a single transfer.
    WDF_DMA_ENABLER_CONFIG_INIT(&config, WdfDmaProfileScatterGather64Duplex, VELM_DMA_MAX_LENGTH);
    NTSTATUS status =
        WdfDmaEnablerCreate(ctx->Device, &config, WDF_NO_OBJECT_ATTRIBUTES, &ctx->Dma[c].Enabler);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfDmaEnablerCreate %i failed, status=0x%08X\r\n", (int)c,
                        (ULONG)status);
        ctx->Dma[c].Enabler = NULL;
    }
    return status;
}

NTSTATUS create_snap_timer(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    // The timer belongs to the channel's request queue, not to the enabler. VelmDMA_Release leaves
    // it in place, and a later VelmDMA_Init uses it again.
    if (ctx->Dma[c].SnapTimer)
        return STATUS_SUCCESS;
    WDF_TIMER_CONFIG config;
    WDF_TIMER_CONFIG_INIT(&config, VelmDMA_SnapTimeout);
    // Serialises the timeout callback with the callbacks of its parent queue, as far as the
    // framework's synchronisation scope there provides.
    config.AutomaticSerialization = TRUE;
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT(&attributes);
    attributes.ParentObject = (WDFOBJECT)ctx->DmaQueue[c];
    NTSTATUS status = WdfTimerCreate(&config, &attributes, &ctx->Dma[c].SnapTimer);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfTimerCreate failed, status=0x%08X\r\n", (ULONG)status);
        ctx->Dma[c].SnapTimer = NULL;
    }
    return status;
}

// Each step runs only if the ones before it succeeded. Whatever was made by then stays recorded in
// the channel, where VelmDMA_Release finds it.
NTSTATUS init_channel(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    NTSTATUS status = create_enabler(ctx, c);
    PVOID ptrq = NULL, skip = NULL;
    if (NT_SUCCESS(status))
        status = common_buffer(ch->Enabler, VELM_PTRQ_BUFFER_BYTES, &ch->PtrqBuffer, &ptrq,
                               &ch->PtrqBus);
    if (NT_SUCCESS(status))
        status =
            common_buffer(ch->Enabler, VELM_SKIP_PAGE_BYTES, &ch->SkipBuffer, &skip, &ch->SkipBus);
    if (!NT_SUCCESS(status))
        return status;
    ch->Ptrq = static_cast<PULONG64>(ptrq);
    ch->SnapTimeout = VELM_SNAP_TIMEOUT_DEFAULT;
    for (unsigned q = 0; q < 2; ++q) {
        // The queue itself is the context of its transactions, so it has to carry its own channel
        // and index.
        ch->Queue[q].Channel = c;
        ch->Queue[q].Index = q;
    }
    return create_snap_timer(ctx, c);
}

} // namespace

NTSTATUS VelmDMA_Init(PVELM_DEVICE_CONTEXT ctx) {
    VELM_LOG_SCOPE(LOG_DMA);
    // Applies to the device as a whole, hence once and ahead of the channels.
    WdfDeviceSetAlignmentRequirement(ctx->Device, VELM_DMA_ALIGNMENT);
    NTSTATUS status = STATUS_SUCCESS;
    // Stops at the first channel that fails; the channels after it are not set up.
    for (unsigned c = 0; c < VELM_CHANNELS && NT_SUCCESS(status); ++c) {
        ctx->DmaState[c] = VELM_DMA_STOPPED;
        status = init_channel(ctx, c);
    }
    return trace.leave(status);
}

// Can be repeated: handles are cleared once deleted and absent ones are skipped.
void VelmDMA_Release(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    // Stopping touches card registers, so it is limited to channels within the card's count; the
    // memory below is released for any channel.
    if (c < Velm_ChannelCount(ctx))
        VelmDMA_StopGrabbing(ctx, c);
    VelmFifo_Free(&ch->ReadyFifo);
    VelmFifo_Free(&ch->DoneFifo);
    // Stopping has already deleted the transactions made from this enabler.
    if (ch->Enabler)
        WdfObjectDelete((WDFOBJECT)ch->Enabler); // with its common buffers
    ch->Enabler = NULL;
    ch->PtrqBuffer = NULL;
    ch->SkipBuffer = NULL;
    ch->Ptrq = NULL;
    ch->FrameSize = 0;
    // Zero also keeps stop_engine from loading the skip page into pointer lists that no longer
    // exist.
    ch->PtrqCount = 0;
}
