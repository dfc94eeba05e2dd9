// Start, stop, pause and resume of a channel's grabbing.
#include "dma.h"
#include "dma_frames.h"
#include "log/log.h"
#include "registers.h"
#include "request_completion.h"
#include "sdi/sdi.h"

namespace {

constexpr ULONG kCaptureOnDelayMicroseconds = 100;
constexpr ULONG kVideoResumeDelayMicroseconds = 100000;
// Each of the two queues takes a frame at the start, so three is the least that leaves one in
// ReadyFifo.
constexpr ULONG kMinimumFrames = 3;

// The state has to change along with the switch: VelmDMA_DoDPC drops completions of a channel that
// is not grabbing.
void capture_on(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    Velm_SetCaptureEnable(ctx, c, 1);
    ctx->DmaState[c] = VELM_DMA_GRABBING;
}

// ReadyFifo holds every frame, all free; DoneFifo is empty.
NTSTATUS fill_rings(VELM_DMA_CHANNEL* ch) {
    // Reserving also empties the rings, so numbers left from an earlier run cannot appear twice.
    if (!VelmFifo_Reserve(&ch->ReadyFifo, ch->FrameCount + 1) ||
        !VelmFifo_Reserve(&ch->DoneFifo, ch->FrameCount + 1))
        return STATUS_INSUFFICIENT_RESOURCES;
    // Pushed in ascending order: with four frames the ring holds 0, 1, 2, 3, and start_queues
    // gives 0 to the first queue and 1 to the second.
    for (ULONG n = 0; n < ch->FrameCount; ++n)
        VelmDMA_GiveBack(ch, n);
    return STATUS_SUCCESS;
}

// Both queues take a free frame and start it.
NTSTATUS start_queues(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    // On failure an earlier queue may already be loaded; StartGrabbing undoes that.
    for (unsigned q = 0; q < 2; ++q) {
        ULONG n;
        if (!NT_SUCCESS(VelmDMA_SwitchFrame(ctx, c, &n))) {
            ctx->DmaError[c] = VELM_DMA_ERROR_NO_FREE_BUFFER;
            return STATUS_INTERNAL_ERROR;
        }
        NTSTATUS status = VelmDMA_StartNextFrame(ctx, c, q, n);
        if (!NT_SUCCESS(status)) {
            ctx->DmaError[c] = VELM_DMA_ERROR_TRANSFER;
            return status;
        }
    }
    return STATUS_SUCCESS;
}

// Capture off and the engine stopped; when it does not stop, both queues are pointed at the skip
// page so that nothing more reaches the frames about to be released.
void stop_engine(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    if (!VelmDMA_CaptureOff(ctx, c) && ctx->Dma[c].PtrqCount) {
        VelmDMA_SkipFrame(ctx, c, 0);
        VelmDMA_SkipFrame(ctx, c, 1);
    }
    // Only after the engine has stopped or been redirected, as the transactions describe the
    // memory it writes to.
    VelmDMA_DeleteTransactions(ctx, c);
}

// The registration requests stay pending while the channel uses the client's buffers, so
// completing them with success is their normal end. Each Mdl entry goes with its request, so that
// no later transfer is built on it.
void complete_registrations(VELM_DMA_CHANNEL* ch) {
    for (ULONG i = 0; i < ch->MdlCount; ++i) {
        if (ch->BuffReq[i])
            Velm_CompleteCancelable(ch->BuffReq[i], STATUS_SUCCESS, 0);
        ch->BuffReq[i] = NULL;
        ch->Mdl[i] = NULL;
    }
    ch->MdlCount = 0;
    ch->BuffCount = 0;
    if (ch->BuffDataReq)
        Velm_CompleteCancelable(ch->BuffDataReq, STATUS_SUCCESS, 0);
    ch->BuffDataReq = NULL;
    ch->BuffData = NULL;
}

// Each request field is cleared before its request is completed, so no other path can find and
// complete it a second time.
void complete_waiters(VELM_DMA_CHANNEL* ch) {
    if (ch->SnapReq) {
        // FALSE does not wait for a timer callback already under way.
        if (ch->SnapTimer)
            WdfTimerStop(ch->SnapTimer, FALSE);
        WDFREQUEST snap = ch->SnapReq;
        ch->SnapReq = NULL;
        Velm_CompleteCancelable(snap, STATUS_CANCELLED, 0);
    }
    if (ch->LockReq) {
        WDFREQUEST lock = ch->LockReq;
        ch->LockReq = NULL;
        Velm_CompleteCancelable(lock, STATUS_INVALID_DEVICE_STATE, 0);
    }
}

} // namespace

// Loads both queues before capture goes on, so the card has two targets from the first picture. On
// failure DmaError names the step that failed and the channel stays stopped.
NTSTATUS VelmDMA_StartGrabbing(PVELM_DEVICE_CONTEXT ctx, ULONG skipFlag, unsigned c) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    ctx->DmaError[c] = 0;
    // A paused channel also ends up here: it reports success, stays paused and keeps its old skip
    // flag.
    if (ctx->DmaState[c] != VELM_DMA_STOPPED) {
        TalKM_LogOutput(LOG_DMA, "Grabbing not stopped\n");
        return STATUS_SUCCESS;
    }
    if (!ch->Frames || ch->FrameCount != ch->BuffCount || ch->BuffCount < kMinimumFrames) {
        ctx->DmaError[c] = VELM_DMA_ERROR_NOT_PREPARED;
        return STATUS_INVALID_DEVICE_STATE;
    }
    VelmDMA_PulseCapture(ctx, c);
    // Idles both queues and expects queue 0 first, matching the order in which start_queues loads
    // them. The frame records stay, as they are about to be used.
    VelmDMA_Quiesce(ctx, c, TRUE, FALSE);
    ch->SkipFlag = skipFlag;
    NTSTATUS status = fill_rings(ch);
    if (!NT_SUCCESS(status)) {
        ctx->DmaError[c] = VELM_DMA_ERROR_NO_FREE_BUFFER;
        return status;
    }
    status = VelmDMA_CreateTransactions(ctx, c);
    if (!NT_SUCCESS(status)) {
        ctx->DmaError[c] = VELM_DMA_ERROR_TRANSACTION;
        return status;
    }
    status = start_queues(ctx, c);
    if (!NT_SUCCESS(status)) {
        // Queue 0 may already hold a frame when queue 1 fails. Both become idle, and the next
        // start rebuilds the rings from scratch.
        VelmDMA_DeleteTransactions(ctx, c);
        VelmDMA_Quiesce(ctx, c, TRUE, FALSE);
        return status;
    }
    if (VelmSDI_CameraConnected(ctx, c)) {
        KeStallExecutionProcessor(kCaptureOnDelayMicroseconds);
        capture_on(ctx, c);
    } else {
        TalKM_LogOutput(LOG_DMA, "Camera disconnected, - pause the grabbing\r\n");
        // The queues keep their loaded frames through the pause, so a resume starts those same
        // frames.
        VelmDMA_PauseGrabbing(ctx, c);
    }
    return STATUS_SUCCESS;
}

// The order matters: the engine stops first, then the interrupt routine loses the records, then
// the client's requests complete, and only then are the records freed. Works on a channel that
// never started too, since absent requests and records are skipped.
NTSTATUS VelmDMA_StopGrabbing(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    stop_engine(ctx, c);
    VELM_FRAME* frames = VelmDMA_Quiesce(ctx, c, TRUE, TRUE);
    complete_waiters(ch);
    complete_registrations(ch);
    if (frames)
        ExFreePoolWithTag(frames, VELM_POOL_TAG);
    ch->FrameCount = 0;
    VelmFifo_Clear(&ch->ReadyFifo);
    VelmFifo_Clear(&ch->DoneFifo);
    ctx->DmaState[c] = VELM_DMA_STOPPED;
    return STATUS_SUCCESS;
}

// Pending lock and snap requests stay pending, and Load is kept for RestartQueue.
NTSTATUS VelmDMA_PauseGrabbing(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    ctx->DmaError[c] = 0;
    VelmDMA_CaptureOff(ctx, c);
    VelmDMA_DeleteTransactions(ctx, c);
    VelmDMA_Quiesce(ctx, c, FALSE, FALSE);
    ctx->DmaState[c] = VELM_DMA_PAUSED;
    return STATUS_SUCCESS;
}

NTSTATUS VelmDMA_ResumeGrabbing(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    VelmDMA_PulseCapture(ctx, c);
    NTSTATUS status = VelmDMA_CreateTransactions(ctx, c);
    if (!NT_SUCCESS(status)) {
        ctx->DmaError[c] = VELM_DMA_ERROR_TRANSACTION;
        return status;
    }
    for (unsigned q = 0; q < 2; ++q) {
        // A failing queue does not hold back the other one. Capture still goes on, and the last
        // failure is what the caller gets.
        NTSTATUS restarted = VelmDMA_RestartQueue(ctx, c, q);
        if (!NT_SUCCESS(restarted)) {
            ctx->DmaError[c] = VELM_DMA_ERROR_TRANSFER;
            status = restarted;
        }
    }
    if (c == 0)
        KeStallExecutionProcessor(kVideoResumeDelayMicroseconds);
    capture_on(ctx, c);
    // Follows capture_on because a stall is recognised only in the grabbing state. A lock that
    // waited through the pause gets a frame if one is ready, and fails if neither queue could be
    // loaded.
    VelmDMA_ServeLock(ctx, c, TRUE);
    return status;
}
