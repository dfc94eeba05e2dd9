// Reads and writes of the main queue: a COM-port handle's go to the UART queues, a board
// handle's complete at once with nothing transferred.
#include "requests.h"
#include "log/log.h"
#include "request_completion.h"

namespace {

WDFQUEUE com_port_queue(WDFREQUEST request, bool read) {
    WDFFILEOBJECT file = WdfRequestGetFileObject(request);
    PFILEOBJECT_CONTEXT context = file ? VelmGetFileContext((WDFOBJECT)file) : NULL;
    if (!context)
        return NULL;
    return read ? context->DeviceContext->UartRxQueue : context->DeviceContext->UartTxQueue;
}

// STATUS_PENDING when the request went on to the UART.
NTSTATUS read_or_write(WDFREQUEST request, bool read) {
    WDFQUEUE queue = com_port_queue(request, read);
    if (!queue) {
        Velm_CompleteRequest(request, STATUS_SUCCESS, 0);
        return STATUS_SUCCESS;
    }
    NTSTATUS status = WdfRequestForwardToIoQueue(request, queue);
    if (NT_SUCCESS(status))
        return STATUS_PENDING;
    TalKM_LogOutput(LOG_ERR, "WdfRequestForwardToIoQueue failed, status=0x%08X\r\n", (ULONG)status);
    Velm_CompleteRequest(request, status, 0);
    return status;
}

} // namespace

void VelmMAIN_EvtIoRead(WDFQUEUE, WDFREQUEST request, size_t) {
    VELM_LOG_SCOPE(LOG_INF);
    trace.leave(read_or_write(request, true));
}

void VelmMAIN_IoWrite(WDFQUEUE, WDFREQUEST request, size_t) {
    VELM_LOG_SCOPE(LOG_INF);
    trace.leave(read_or_write(request, false));
}
