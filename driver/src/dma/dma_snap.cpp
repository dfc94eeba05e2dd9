// Snap: whole frames of the running grab copied into the client's buffer, with a time-out.
#include "dma.h"
#include "dma_frames.h"
#include "log/log.h"
#include "request_completion.h"

namespace {

// Fills a client buffer with consecutive completed frames, one snap at a time per channel, with
// SnapReq marking the pending one. A snap records its target, starts grabbing if the channel is
// stopped, and arms the timer; VelmDMA_SnapCopy is then called for each completed frame. It ends
// by the last copy, the time-out or a cancel, and each of these clears SnapReq before completing
// the request, so that the others no longer find it.
constexpr ULONG kNoTimeout = 0xFFFFFFFF;

BOOLEAN has_timeout(ULONG milliseconds) {
    return milliseconds != 0 && milliseconds != kNoTimeout;
}

// Takes the pending snap away from the channel and completes it.
void complete_snap(VELM_DMA_CHANNEL* ch, NTSTATUS status, ULONG_PTR bytes) {
    WDFREQUEST request = ch->SnapReq;
    ch->SnapReq = NULL;
    ch->SnapVa = NULL;
    // FALSE means no waiting for a timer callback that is already running; such a callback is
    // turned away by its own checks.
    if (ch->SnapTimer)
        WdfTimerStop(ch->SnapTimer, FALSE);
    Velm_CompleteCancelable(request, status, bytes);
}

NTSTATUS refuse(PVELM_DEVICE_CONTEXT ctx, unsigned c, ULONG error, NTSTATUS status) {
    ctx->DmaError[c] = error;
    return status;
}

NTSTATUS snap(PVELM_DEVICE_CONTEXT ctx, unsigned c, WDFREQUEST request, PMDL mdl) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    if (ch->SnapReq)
        return refuse(ctx, c, VELM_DMA_ERROR_LOCK_PENDING, STATUS_INTERNAL_ERROR);
    if (ch->FrameSize == 0)
        return refuse(ctx, c, VELM_DMA_ERROR_NOT_PREPARED, STATUS_INVALID_DEVICE_STATE);
    ULONG length = MmGetMdlByteCount(mdl);
    if (length < ch->FrameSize)
        return refuse(ctx, c, VELM_DMA_ERROR_SNAP_BUFFER, STATUS_BUFFER_TOO_SMALL);
    auto* va = static_cast<PUCHAR>(MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority));
    if (!va)
        return refuse(ctx, c, VELM_DMA_ERROR_BUFFER_DATA, STATUS_BUFFER_TOO_SMALL);
    // Registered before grabbing starts, so the very first completed frame can already be copied.
    ch->SnapReq = request;
    ch->SnapVa = va;
    ch->SnapCopied = 0;
    // At least 1 after the length check. A buffer of 3.5 frames takes 3, and the rest stays
    // unwritten.
    ch->SnapWanted = length / ch->FrameSize;
    if (ctx->DmaState[c] == VELM_DMA_STOPPED) {
        NTSTATUS status = VelmDMA_StartGrabbing(ctx, 0, c);
        if (!NT_SUCCESS(status)) {
            // The request was not kept pending, so the channel must forget it before the error is
            // returned.
            ch->SnapReq = NULL;
            ch->SnapVa = NULL;
            return status;
        }
    }
    ctx->DmaError[c] = 0;
    if (has_timeout(ch->SnapTimeout)) {
        // Interrupt time counts in units of 100 ns, 10,000 to the millisecond: 500 ms adds
        // 5,000,000. The deadline is set before the timer starts because the callback compares
        // against it.
        ch->SnapDeadline = KeQueryInterruptTime() + (ULONGLONG)ch->SnapTimeout * 10000;
        // A negative due time is relative to now.
        WdfTimerStart(ch->SnapTimer, -(LONGLONG)ch->SnapTimeout * 10000);
    }
    return STATUS_PENDING;
}

} // namespace

NTSTATUS VelmDMA_Snap(PVELM_DEVICE_CONTEXT ctx, unsigned c, WDFREQUEST request, PMDL mdl) {
    VELM_LOG_SCOPE(LOG_DMA);
    return trace.leave(snap(ctx, c, request, mdl));
}

void VelmDMA_SnapCopy(PVELM_DEVICE_CONTEXT ctx, unsigned c, ULONG n) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    if (!ch->SnapReq || ch->SnapCopied >= ch->SnapWanted)
        return;
    PUCHAR frame = VelmDMA_FrameAddress(ch, n);
    // A frame that cannot be mapped is not counted, so the snap stays pending for later ones.
    if (!frame)
        return;
    // SnapCopied is the index of the next free place: the third frame goes to offset 2 *
    // FrameSize.
    RtlCopyMemory(ch->SnapVa + (SIZE_T)ch->SnapCopied * ch->FrameSize, frame, ch->FrameSize);
    if (++ch->SnapCopied == ch->SnapWanted)
        complete_snap(ch, STATUS_SUCCESS, (ULONG_PTR)ch->SnapWanted * ch->FrameSize);
}

void VelmDMA_SnapTimeout(WDFTIMER timer) {
    VELM_LOG_SCOPE(LOG_DMA);
    auto queue = (WDFQUEUE)WdfTimerGetParentObject(timer);
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfIoQueueGetDevice(queue));
    for (unsigned c = 0; c < VELM_CHANNELS; ++c) {
        VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
        // A timer that fired for a snap already ended finds none, or one not yet due.
        if (ch->SnapTimer != timer || !ch->SnapReq || KeQueryInterruptTime() < ch->SnapDeadline)
            continue;
        TalKM_LogOutput(LOG_DMA, "Snap timed out, chnl=%i, frames=%i\r\n", (int)c,
                        (int)ch->SnapCopied);
        // Reports 0 bytes even when some frames were already copied.
        complete_snap(ch, STATUS_IO_TIMEOUT, 0);
    }
}

void VelmDMA_EvtSnapCancel(WDFREQUEST request) {
    VELM_LOG_SCOPE(LOG_DMA);
    trace.leave(STATUS_CANCELLED);
    PVELM_DEVICE_CONTEXT ctx =
        Velm_DeviceContext(WdfIoQueueGetDevice(WdfRequestGetIoQueue(request)));
    for (unsigned c = 0; c < VELM_CHANNELS; ++c) {
        VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
        if (ch->SnapReq != request)
            continue;
        // Taken off the channel before the stop, which leaves the completion to the end of this
        // routine.
        ch->SnapReq = NULL;
        ch->SnapVa = NULL;
        if (ch->SnapTimer)
            WdfTimerStop(ch->SnapTimer, FALSE);
        // Grabbing ends even if it was already running before the snap.
        VelmDMA_StopGrabbing(ctx, c);
    }
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}
