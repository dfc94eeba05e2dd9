// Cancelled UART requests. A UART request the driver holds when its queue stops (power-down or
// removal) is cancelled, exactly once: a request whose cancellation is already under way is left to
// its cancel routine.
#include "log/log.h"
#include "request_completion.h"
#include "serial_port.h"
#include "uart.h"
#include "uart_engine.h"

namespace {

BOOLEAN held_by_uart(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request) {
    for (unsigned c = 0; c < VELM_CHANNELS; ++c) {
        const VELM_UART_STATE* u = VelmUART_State(ctx, c);
        if (u && (u->RxReq == request || u->TxReq == request || u->WaitReq == request))
            return TRUE;
    }
    return FALSE;
}

} // namespace

BOOLEAN VelmUART_CancelHeldRequest(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request) {
    if (!held_by_uart(ctx, request))
        return FALSE;
    if (WdfRequestUnmarkCancelable(request) == STATUS_CANCELLED)
        return TRUE;
    if (!VelmUART_CancelRead(ctx, request) && !VelmUART_CancelWrite(ctx, request))
        VelmSerial_CancelWait(ctx, request);
    return TRUE;
}

void VelmUART_EndCancelled(WDFREQUEST request, BOOLEAN (*cancel)(PVELM_DEVICE_CONTEXT, WDFREQUEST),
                           PCSTR mismatch) {
    if (cancel(VelmUART_ContextOfRequest(request), request))
        return;
    TalKM_LogOutput(LOG_ERR, "%s", mismatch);
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}
