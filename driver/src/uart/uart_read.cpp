// Reads: bytes from the receive ring into the pending read, ended by the receive DPC once it is
// full, by its total or interval time-out, or by its cancellation, exactly once.
#include "device_context.h"
#include "log/log.h"
#include "request_completion.h"
#include "serial_port.h"
#include "uart.h"
#include "uart_engine.h"
#include "uart_protocol.h"
#include "uart_sync.h"
#include "uart_timeouts.h"

namespace {

// Keeps one pending read per channel in the channel state, where RxReq marks the slot as taken.
// VelmUART_Read fills the slot, drains the ring and either completes at once or starts timers and
// marks the request cancelable. After that the receive DPC and the timers end it through
// finish_read, and a cancellation through VelmUART_CancelRead; both ways meet in complete_read,
// which empties the slot.
void stop_read_timers(PVELM_DEVICE_CONTEXT ctx) {
    // FALSE does not wait: a timer callback comes through here itself and would wait for its own
    // end.
    WdfTimerStop(ctx->Uart->RxTotalTimer, FALSE);
    WdfTimerStop(ctx->Uart->RxInterTimer, FALSE);
}

// Forgets the pending read and completes it; a driver read answers its error and count.
void complete_read(PVELM_DEVICE_CONTEXT ctx, unsigned channel, NTSTATUS status, ULONG error) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    WDFREQUEST request = u->RxReq;
    ULONG count = u->RxCount;
    ULONG_PTR information = count;
    // A driver read returns its whole 264-byte record, a COM-port read just the bytes: 5 received
    // bytes give information 264 with Count 5, or information 5.
    if (u->RxAnswer) {
        auto* answer = reinterpret_cast<VELM_ANSWER_UART_READ*>(u->RxAnswer);
        answer->Result = error;
        answer->Count = count;
        information = sizeof(VELM_ANSWER_UART_READ);
    }
    // The slot is emptied before the completion, after which the request and the buffers behind
    // RxAnswer and RxDst must not be touched.
    u->RxReq = NULL;
    u->RxAnswer = NULL;
    u->RxDst = NULL;
    u->RxCancelable = FALSE;
    Velm_CompleteRequest(request, status, information);
}

// Ends the pending read unless its cancellation already owns it.
void finish_read(PVELM_DEVICE_CONTEXT ctx, unsigned channel, NTSTATUS status, ULONG error) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    if (!u->RxReq)
        return;
    stop_read_timers(ctx);
    // STATUS_CANCELLED means the cancel routine has the request; RxReq stays set so that
    // VelmUART_CancelRead can still find it.
    if (u->RxCancelable && WdfRequestUnmarkCancelable(u->RxReq) == STATUS_CANCELLED)
        return;
    ctx->UartError[channel] = error;
    complete_read(ctx, channel, status, error);
}

// With RxLen 10 and RxCount 3 a read is done only if RxAnyByte is set; a driver read of length 0
// is done at once.
BOOLEAN read_done(const VELM_UART_STATE* u) {
    return u->RxCount == u->RxLen || (u->RxAnyByte && u->RxCount > 0);
}

// Milliseconds since the last received byte.
ULONG64 ms_since_last_byte(PVELM_DEVICE_CONTEXT ctx, const VELM_UART_STATE* u) {
    LARGE_INTEGER frequency;
    LONGLONG now = KeQueryPerformanceCounter(&frequency).QuadPart;
    LONGLONG last;
    {
        UartIrqLock lock(ctx);
        last = u->LastByteTime;
    }
    // A byte that arrives after the clock was read can make last the later time, which counts as
    // no silence.
    if (frequency.QuadPart <= 0 || now <= last)
        return 0;
    return (ULONG64)(now - last) * 1000 / (ULONG64)frequency.QuadPart;
}

// Drains the ring once more, so bytes the DPC has not fetched yet still count and may turn the
// time-out into a success. STATUS_TIMEOUT passes NT_SUCCESS, and the bytes read so far are
// reported with it.
void time_out_read(PVELM_DEVICE_CONTEXT ctx) {
    VelmUART_RxPopAll(ctx, VELM_UART_CHANNEL);
    const VELM_UART_STATE* u = VelmUART_State(ctx, VELM_UART_CHANNEL);
    if (read_done(u))
        finish_read(ctx, VELM_UART_CHANNEL, STATUS_SUCCESS, 0);
    else
        finish_read(ctx, VELM_UART_CHANNEL, STATUS_TIMEOUT, VELM_UART_ERROR_RX_TIMEOUT);
}

PVELM_DEVICE_CONTEXT context_of_timer(WDFTIMER timer) {
    return Velm_DeviceContext((WDFDEVICE)WdfTimerGetParentObject(timer));
}

} // namespace

NTSTATUS VelmUART_Read(PVELM_DEVICE_CONTEXT ctx, unsigned channel,
                       const VELM_UART_TRANSFER& transfer) {
    VELM_LOG_SCOPE(LOG_URT);
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    ctx->UartError[channel] = 0;
    if (u->RxReq) {
        TalKM_LogOutput(LOG_ERR, "Accident: ext->uart[%i].RxReq !=0\r\n", (int)channel);
        ctx->UartError[channel] = VELM_UART_ERROR_PENDING;
        return trace.leave(STATUS_DEVICE_BUSY);
    }
    VELM_READ_PLAN plan = VelmUART_PlanRead(u->Timeouts, transfer.Length);
    TalKM_LogOutput(LOG_URT, "Rx timeout total: %I64i, inter: %I64i\r\n", plan.TotalMs,
                    (ULONG64)plan.IntervalMs);
    u->RxReq = transfer.Request;
    u->RxDst = transfer.Data;
    u->RxLen = transfer.Length;
    u->RxCount = 0;
    u->RxAnswer = transfer.Answer;
    u->RxCom = transfer.Answer == NULL;
    u->RxCancelable = FALSE;
    u->RxAnyByte = plan.AnyByte;
    u->RxIntervalMs = plan.IntervalMs;
    VelmUART_RxPopAll(ctx, channel);
    if (read_done(u) || plan.Immediate) {
        complete_read(ctx, channel, STATUS_SUCCESS, 0);
        return STATUS_SUCCESS;
    }
    if (plan.TotalMs)
        VelmUART_StartTimer(ctx->Uart->RxTotalTimer, plan.TotalMs);
    // Without a first byte there is no interval to measure; VelmUART_RxDpc starts this timer
    // later.
    if (plan.IntervalMs && u->RxCount)
        VelmUART_StartTimer(ctx->Uart->RxInterTimer, plan.IntervalMs);
    // Set before marking, because the cancel routine may run as soon as the request is marked; the
    // request is not touched after that.
    u->RxCancelable = TRUE;
    Velm_MarkCancelable(transfer.Request, VelmDMA_EvtRxCancel);
    return trace.leave(STATUS_PENDING);
}

void VelmUART_RxDpc(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    // Cleared before the ring is drained, so a byte arriving meanwhile raises the flag again
    // instead of being missed.
    Velm_ClearDPCFlag(ctx, VELM_DPC_UART_RX(channel));
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    if (!u)
        return;
    VelmSerial_RxArrived(ctx, channel);
    if (!u->RxReq)
        return;
    VelmUART_RxPopAll(ctx, channel);
    if (read_done(u)) {
        finish_read(ctx, channel, STATUS_SUCCESS, 0);
        return;
    }
    TalKM_LogOutput(LOG_URT, "Rx Request NOT completed: RxDone=%i\r\n", (int)u->RxCount);
    if (u->RxIntervalMs && u->RxCount)
        VelmUART_StartTimer(ctx->Uart->RxInterTimer, u->RxIntervalMs);
}

void VelmUART_EvtRxTotalTimeout(WDFTIMER timer) {
    PVELM_DEVICE_CONTEXT ctx = context_of_timer(timer);
    const VELM_UART_STATE* u = VelmUART_State(ctx, VELM_UART_CHANNEL);
    // The read may have ended while this callback was already due, as the timers are stopped
    // without waiting.
    if (u && u->RxReq)
        time_out_read(ctx);
}

void VelmUART_EvtRxInterTimeout(WDFTIMER timer) {
    PVELM_DEVICE_CONTEXT ctx = context_of_timer(timer);
    const VELM_UART_STATE* u = VelmUART_State(ctx, VELM_UART_CHANNEL);
    if (!u || !u->RxReq)
        return;
    ULONG64 quiet = ms_since_last_byte(ctx, u);
    // With an interval of 20 ms and 15 ms of quiet the timer runs 6 ms more, so that the next
    // check finds more than 20 unless a byte came.
    if (quiet <= u->RxIntervalMs) {
        TalKM_LogOutput(LOG_URT, "RxInterTimer restarted\r\n");
        VelmUART_StartTimer(ctx->Uart->RxInterTimer, u->RxIntervalMs - quiet + 1);
        return;
    }
    time_out_read(ctx);
}

BOOLEAN VelmUART_CancelRead(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request) {
    for (unsigned c = 0; c < VELM_CHANNELS; ++c) {
        VELM_UART_STATE* u = VelmUART_State(ctx, c);
        if (!u || u->RxReq != request)
            continue;
        stop_read_timers(ctx);
        // A cancelled read reports no bytes, even if some had already been copied.
        u->RxCount = 0;
        complete_read(ctx, c, STATUS_CANCELLED, ctx->UartError[c]);
        return TRUE;
    }
    return FALSE;
}

void VelmDMA_EvtRxCancel(WDFREQUEST request) {
    VelmUART_EndCancelled(request, VelmUART_CancelRead, "Request != ext->uart[chnl].RxReq \r\n");
}
