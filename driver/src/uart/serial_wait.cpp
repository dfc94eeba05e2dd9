// A wait on the event mask ends exactly once: when received bytes the mask asks for arrive,
// when a new mask is set, or when it is cancelled.
#include "serial_port.h"

#include "log/log.h"
#include "request_completion.h"
#include "uart_engine.h"
#include "uart_sync.h"

#include <ntddser.h>

namespace {

// Keeps at most one wait per channel in WaitReq. VelmSerial_WaitOnMask answers at once if receive
// events are already due, otherwise it stores the request; received bytes, a new mask or
// cancellation later end it through complete_wait, which clears WaitReq before completing the
// request.
constexpr ULONG kMaskLimit = 0x1FFF;
constexpr ULONG kRxEvents = SERIAL_EV_RXCHAR | SERIAL_EV_EVENT2;

// A mask of 0x1001 (both receive events) with a byte waiting gives 0x1001; the transmit-empty
// event alone gives 0, so such a wait ends only by a new mask or cancellation.
ULONG events_now(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    ULONG mask = VelmUART_State(ctx, channel)->WaitMask & kRxEvents;
    return mask && VelmUART_RxCount(ctx, channel) ? mask : 0;
}

void complete_wait(PVELM_DEVICE_CONTEXT ctx, unsigned channel, NTSTATUS status, ULONG events) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    WDFREQUEST request = u->WaitReq;
    u->WaitReq = NULL;
    u->WaitCancelable = FALSE;
    PVOID out = NULL;
    ULONG_PTR information = 0;
    if (NT_SUCCESS(status) &&
        NT_SUCCESS(WdfRequestRetrieveOutputBuffer(request, sizeof(ULONG), &out, NULL))) {
        *static_cast<PULONG>(out) = events;
        information = sizeof(ULONG);
    }
    Velm_CompleteRequest(request, status, information);
}

// Ends the pending wait unless its cancellation already owns it.
void finish_wait(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG events) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    if (!u->WaitReq)
        return;
    // STATUS_CANCELLED means the cancel callback owns the request and will complete it; WaitReq
    // stays set so that the callback can find it.
    if (u->WaitCancelable && WdfRequestUnmarkCancelable(u->WaitReq) == STATUS_CANCELLED)
        return;
    complete_wait(ctx, channel, STATUS_SUCCESS, events);
}

} // namespace

NTSTATUS VelmSerial_WaitOnMask(PVELM_DEVICE_CONTEXT ctx, unsigned channel, WDFREQUEST request,
                               PULONG events) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    if (u->WaitReq)
        return STATUS_INVALID_PARAMETER;
    *events = events_now(ctx, channel);
    if (*events)
        return STATUS_SUCCESS;
    // Stored before marking, because cancellation can run at once and finds the request by
    // WaitReq.
    u->WaitReq = request;
    u->WaitCancelable = TRUE;
    Velm_MarkCancelable(request, VelmDMA_EvtWaitCancel);
    return STATUS_PENDING;
}

NTSTATUS VelmSerial_SetWaitMask(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG mask) {
    if (mask > kMaskLimit)
        return STATUS_INVALID_PARAMETER;
    // Stored first; the held wait then succeeds with events 0.
    VelmUART_State(ctx, channel)->WaitMask = mask;
    finish_wait(ctx, channel, 0);
    return STATUS_SUCCESS;
}

void VelmSerial_RxArrived(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    VELM_UART_STATE* u = VelmUART_State(ctx, channel);
    if (!u->WaitReq)
        return;
    // Bytes the mask does not ask for give 0 here, and the wait stays held.
    if (ULONG events = events_now(ctx, channel))
        finish_wait(ctx, channel, events);
}

BOOLEAN VelmSerial_CancelWait(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request) {
    for (unsigned c = 0; c < VELM_CHANNELS; ++c) {
        VELM_UART_STATE* u = VelmUART_State(ctx, c);
        if (u && u->WaitReq == request) {
            complete_wait(ctx, c, STATUS_CANCELLED, 0);
            return TRUE;
        }
    }
    return FALSE;
}

void VelmDMA_EvtWaitCancel(WDFREQUEST request) {
    VelmUART_EndCancelled(request, VelmSerial_CancelWait,
                          "Request != ext->uart[chnl].COM_X_WaitReq \r\n");
}
