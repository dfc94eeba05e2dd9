// The UART on this card: not brought up, so its requests are refused.
#include "uart.h"

#include "kernel_log.h"
#include "request_completion.h"

// Provides the UART entry points with no device behind them. The four request handlers complete
// their request at once with STATUS_NOT_SUPPORTED, so none stays pending, and VelmUART_Init
// returns that same status after tracing its entry and exit. The remaining functions touch neither
// the context nor the card.
NTSTATUS VelmUART_Init(PVELM_DEVICE_CONTEXT) {
    VELM_LOG_ENTER(LOG_URT);
    VELM_LOG_LEAVE(LOG_URT, STATUS_NOT_SUPPORTED);
    return STATUS_NOT_SUPPORTED;
}

void VelmUART_Release(PVELM_DEVICE_CONTEXT) {}

void VelmUART_RestoreDivisor(PVELM_DEVICE_CONTEXT) {}

void VelmUART_ResetRxRing(PVELM_DEVICE_CONTEXT, unsigned) {}

void VelmUART_DeleteComPort(PVELM_DEVICE_CONTEXT) {}

// Claims no interrupt and leaves the PULONG64 argument unwritten.
BOOLEAN VelmUART_Isr(PVELM_DEVICE_CONTEXT, unsigned, ULONG64, ULONG64, PULONG64) {
    return FALSE;
}

void VelmUART_RxDpc(PVELM_DEVICE_CONTEXT, unsigned) {}

void VelmUART_TxDpc(PVELM_DEVICE_CONTEXT, unsigned) {}

void VelmUART_EvtIoDeviceControl(WDFQUEUE, WDFREQUEST request, size_t, size_t, ULONG) {
    Velm_CompleteRequest(request, STATUS_NOT_SUPPORTED, 0);
}

void VelmUART_EvtIoRead(WDFQUEUE, WDFREQUEST request, size_t) {
    Velm_CompleteRequest(request, STATUS_NOT_SUPPORTED, 0);
}

void VelmUART_EvtIoWrite(WDFQUEUE, WDFREQUEST request, size_t) {
    Velm_CompleteRequest(request, STATUS_NOT_SUPPORTED, 0);
}

void VelmUART_DeviceControl(PVELM_DEVICE_CONTEXT, WDFREQUEST request, ULONG) {
    Velm_CompleteRequest(request, STATUS_NOT_SUPPORTED, 0);
}
