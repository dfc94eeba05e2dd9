// Writes: the pending write's bytes go through the transmit ring, as many at a time as fit, so
// no unsent byte is ever overwritten; the write ends once every byte left, at its time-out or
// at its cancellation, exactly once.
#include "device_context.h"
#include "log/log.h"
#include "request_completion.h"
#include "uart.h"
#include "uart_engine.h"
#include "uart_protocol.h"
#include "uart_sync.h"
#include "uart_timeouts.h"

namespace {

// Forgets the pending write and completes it with the bytes that left.
void complete_write(PVELM_DEVICE_CONTEXT ctx, unsigned channel, NTSTATUS status, ULONG error) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    ULONG inRing, sent;
    VelmUART_TxProgress(ctx, channel, &inRing, &sent);
    WDFREQUEST request = u->TxReq;
    ULONG_PTR information = sent;
    // A driver write reports its count inside the answer, so the completed length is the answer's
    // size. A COM write has no answer and reports the bytes sent as the length.
    if (u->TxAnswer) {
        auto* answer = reinterpret_cast<VELM_ANSWER_UART_WRITE*>(u->TxAnswer);
        answer->Result = error;
        answer->Count = sent;
        information = sizeof(VELM_ANSWER_UART_WRITE);
    }
    {
        UartIrqLock lock(ctx); // the interrupt routine looks at the pending write
        u->TxReq = NULL;
    }
    u->TxSrc = NULL;
    u->TxAnswer = NULL;
    u->TxCancelable = FALSE;
    // Completion comes last: the request's buffers must not be touched afterwards, and its sender
    // may issue the next write at once.
    Velm_CompleteRequest(request, status, information);
}

// Ends the pending write unless its cancellation already owns it.
void finish_write(PVELM_DEVICE_CONTEXT ctx, unsigned channel, NTSTATUS status, ULONG error) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    if (!u->TxReq)
        return;
    // Does not wait for a running callback, because the time-out callback itself ends up here and
    // would wait for itself.
    WdfTimerStop(ctx->Uart->TxTotalTimer, FALSE);
    // STATUS_CANCELLED means the cancel routine will complete the request, so completing it here
    // would do so twice.
    if (u->TxCancelable && WdfRequestUnmarkCancelable(u->TxReq) == STATUS_CANCELLED)
        return;
    ctx->UartError[channel] = error;
    complete_write(ctx, channel, status, error);
}

BOOLEAN all_sent(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    const VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    ULONG inRing, sent;
    VelmUART_TxProgress(ctx, channel, &inRing, &sent);
    // Both tests are needed. A 6000-byte write through an empty 5120-byte ring first queues 5120;
    // when those have drained the ring is empty, yet 880 bytes are still at the source.
    return u->TxQueued == u->TxLen && inRing == 0;
}

} // namespace

NTSTATUS VelmUART_Write(PVELM_DEVICE_CONTEXT ctx, unsigned channel,
                        const VELM_UART_TRANSFER& transfer) {
    VELM_LOG_SCOPE(LOG_URT);
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    ctx->UartError[channel] = 0;
    // A second write is turned away before any field of the pending one is touched.
    if (u->TxReq) {
        TalKM_LogOutput(LOG_ERR, "Accident: ext->uart[%i].TxReq !=0\r\n", (int)channel);
        ctx->UartError[channel] = VELM_UART_ERROR_PENDING;
        return trace.leave(STATUS_DEVICE_BUSY);
    }
    ULONG64 total = VelmUART_WriteTotalMs(u->Timeouts, transfer.Length);
    TalKM_LogOutput(LOG_URT, "Tx timeout total: %I64i\r\n", total);
    u->TxSrc = transfer.Data;
    u->TxLen = transfer.Length;
    u->TxQueued = 0;
    u->TxAnswer = transfer.Answer;
    u->TxCom = transfer.Answer == NULL;
    u->TxCancelable = FALSE;
    {
        // The source fields are set before TxReq makes the write visible to the interrupt routine,
        // and TxSent restarts under the same lock because that routine counts it.
        UartIrqLock lock(ctx);
        u->TxSent = 0;
        u->TxReq = transfer.Request;
    }
    VelmUART_TxPushAll(ctx, channel);
    // A zero-length write ends here, as nothing is queued. The timer is not running and the
    // request is not cancelable yet, so complete_write is called directly.
    if (all_sent(ctx, channel)) {
        complete_write(ctx, channel, STATUS_SUCCESS, ctx->UartError[channel]);
        return STATUS_SUCCESS;
    }
    if (total)
        VelmUART_StartTimer(ctx->Uart->TxTotalTimer, total);
    // Set before the marking, since from then on the cancel routine may run and clear the flag;
    // setting it later could leave it TRUE with no write pending.
    u->TxCancelable = TRUE;
    Velm_MarkCancelable(transfer.Request, VelmDMA_EvtTxCancel);
    return trace.leave(STATUS_PENDING);
}

void VelmUART_TxDpc(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    Velm_ClearDPCFlag(ctx, VELM_DPC_UART_TX(channel));
    VelmUART_TxContinue(ctx, channel);
}

void VelmUART_TxContinue(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    if (!u || !u->TxReq)
        return;
    // Having moved at least one byte, the write waits for a later call. A push of 0 falls through
    // to the test below, which fails while source bytes remain.
    if (u->TxQueued < u->TxLen && VelmUART_TxPushAll(ctx, channel))
        return;
    if (all_sent(ctx, channel))
        finish_write(ctx, channel, STATUS_SUCCESS, 0);
}

void VelmUART_EvtTxTotalTimeout(WDFTIMER timer) {
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext((WDFDEVICE)WdfTimerGetParentObject(timer));
    const VELM_UART_STATE* u = VelmUART_State(ctx, VELM_UART_CHANNEL);
    if (!u || !u->TxReq)
        return;
    // Clearing first stops further bytes from leaving, so the count reported below is final.
    // TxSent survives the clear.
    VelmUART_TxClear(ctx, VELM_UART_CHANNEL);
    TalKM_LogOutput(LOG_URT, "Tx interrupts stopped\r\n");
    finish_write(ctx, VELM_UART_CHANNEL, STATUS_TIMEOUT, VELM_UART_ERROR_TX_TIMEOUT);
}

BOOLEAN VelmUART_CancelWrite(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request) {
    for (unsigned c = 0; c < VELM_CHANNELS; ++c) {
        VELM_UART_STATE* u = VelmUART_State(ctx, c);
        if (!u || u->TxReq != request)
            continue;
        // The request is not unmarked here: the callers are its cancel routine or code that has
        // already unmarked it.
        WdfTimerStop(ctx->Uart->TxTotalTimer, FALSE);
        VelmUART_TxClear(ctx, c);
        complete_write(ctx, c, STATUS_CANCELLED, ctx->UartError[c]);
        return TRUE;
    }
    return FALSE;
}

void VelmDMA_EvtTxCancel(WDFREQUEST request) {
    VelmUART_EndCancelled(request, VelmUART_CancelWrite, "Request != ext->uart[chnl].TxReq \r\n");
}
