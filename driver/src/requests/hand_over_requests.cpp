// Lock and free of frame buffers: the dispatcher's checks before the DMA part hands a frame
// over or takes it back. Only the key that owns the channel's DMA may take its frames.
#include "access_mask.h"
#include "dma/dma.h"
#include "log/log.h"
#include "request_completion.h"
#include "handlers.h"

namespace {

VELM_OUTCOME lock_buffer(VELM_REQUEST& r) {
    VELM_OUTCOME refusal;
    if (!Velm_CheckOwner(r, Velm_DmaFlag(r.Channel), &refusal))
        return refusal;
    PVELM_DEVICE_CONTEXT ctx = r.Ctx;
    unsigned c = r.Channel;
    auto* answer = static_cast<VELM_ANSWER_BUFFER_DATA*>(r.Out);
    if (ctx->Dma[c].LockReq) {
        ctx->DmaError[c] = VELM_DMA_ERROR_LOCK_PENDING;
        answer->Result = VELM_DMA_ERROR_LOCK_PENDING;
        return Velm_Complete(STATUS_INTERNAL_ERROR, 0);
    }
    if (ctx->DmaState[c] == VELM_DMA_STOPPED) {
        ctx->DmaError[c] = VELM_DMA_ERROR_STOPPED;
        answer->Result = VELM_DMA_ERROR_STOPPED;
        return Velm_Complete(STATUS_INVALID_DEVICE_STATE, 0);
    }
    NTSTATUS status = VelmDMA_LockRequest(ctx, c, r.Request, &answer->Data);
    answer->Result = ctx->DmaError[c];
    if (status != STATUS_PENDING)
        return Velm_Complete(status, NT_SUCCESS(status) ? sizeof(*answer) : 0);
    Velm_MarkCancelable(r.Request, VelmDMA_EvtLockBuffCancel);
    return Velm_Pending();
}

VELM_OUTCOME free_buffer(VELM_REQUEST& r) {
    VELM_OUTCOME refusal;
    if (!Velm_CheckOwner(r, Velm_DmaFlag(r.Channel), &refusal))
        return refusal;
    auto* in = static_cast<const VELMCTL_U32_REQUEST*>(r.In);
    NTSTATUS status = VelmDMA_BuffFree(r.Ctx, r.Channel, in->Value);
    Velm_SetResult(r, r.Ctx->DmaError[r.Channel]);
    return Velm_Complete(status, NT_SUCCESS(status) ? sizeof(VELM_ANSWER) : 0);
}

// The request's outcome, recorded for the leave record.
VELM_OUTCOME traced(VelmLogScope& trace, VELM_OUTCOME outcome) {
    trace.leave(outcome.Status);
    return outcome;
}

} // namespace

VELM_OUTCOME Velm_LockBuffer(VELM_REQUEST& r) {
    VELM_LOG_SCOPE(LOG_DMA);
    return traced(trace, lock_buffer(r));
}

VELM_OUTCOME Velm_FreeBuffer(VELM_REQUEST& r) {
    VELM_LOG_SCOPE(LOG_DMA);
    return traced(trace, free_buffer(r));
}
