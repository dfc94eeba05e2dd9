// A UART request the driver holds when its queue stops (power-down or removal) is cancelled,
// exactly once: a request whose cancellation is already under way is left to its cancel routine.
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
