// Requests the dispatcher passes on after its checks: to the I2C, UART and DMA queues, to the
// UART request handler, or to the frame-memory handlers of the DMA part.
#include "access_mask.h"
#include "dma/dma.h"
#include "requests.h"
#include "log/log.h"
#include "request_completion.h"
#include "handlers.h"
#include "uart/uart.h"

namespace {

// On success the request belongs to the target queue and must not be touched here. On failure it
// is still ours, so the Complete outcome makes the dispatcher end it.
VELM_OUTCOME forward(WDFREQUEST request, WDFQUEUE queue) {
    NTSTATUS status = WdfRequestForwardToIoQueue(request, queue);
    if (NT_SUCCESS(status))
        return Velm_PassedOn();
    TalKM_LogOutput(LOG_ERR, "WdfRequestForwardToIoQueue failed, status=0x%08X\r\n", (ULONG)status);
    return Velm_Complete(status, 0);
}

// A row ties a code to its channel, the function that takes the memory and the cancel routine that
// fits that function.
struct FrameMemory {
    ULONG code;
    unsigned channel;
    NTSTATUS (*handler)(PVELM_DEVICE_CONTEXT, unsigned, WDFREQUEST, PMDL);
    PFN_WDF_REQUEST_CANCEL cancel;
};

// The channel comes from the code, not from a header: the two codes ending in _1 select channel 1.
// Snap has a row for channel 0 only.
const FrameMemory kFrameMemory[] = {
    {VELMCTL_DMA_SET_IMAGE_BUFFER_0, 0, VelmDMA_AddImageBuffer, VelmDMA_EvtBuffCancel},
    {VELMCTL_DMA_SET_IMAGE_BUFFER_1, 1, VelmDMA_AddImageBuffer, VelmDMA_EvtBuffCancel},
    {VELMCTL_DMA_SET_BUFFER_DATA_0, 0, VelmDMA_SetImageDataBuffer, VelmDMA_EvtBuffDataCancel},
    {VELMCTL_DMA_SET_BUFFER_DATA_1, 1, VelmDMA_SetImageDataBuffer, VelmDMA_EvtBuffDataCancel},
    {VELMCTL_DMA_SNAP_IMAGE_0, 0, VelmDMA_Snap, VelmDMA_EvtSnapCancel},
};

} // namespace

VELM_OUTCOME Velm_RouteI2c(VELM_REQUEST& r) {
    return forward(r.Request, r.Ctx->I2cQueue[r.Channel]);
}

VELM_OUTCOME Velm_RouteUart(VELM_REQUEST& r) {
    // Tested before the key, so a board without a UART answers STATUS_NOT_SUPPORTED whoever asks.
    if (!r.Ctx->UartPresent) {
        TalKM_LogOutput(LOG_ERR, "UART interface not supported!!!\r\n");
        return Velm_Complete(STATUS_NOT_SUPPORTED, 0);
    }
    VELM_OUTCOME refusal;
    if (!Velm_CheckOwner(r, VELM_ACCESS_UART, &refusal)) {
        TalKM_LogOutput(LOG_ERR, "Access denied, UART access flag not set\r\n");
        return refusal;
    }
    // Reads and writes go to their own queues; other UART codes go straight to the UART handler,
    // and PassedOn keeps the dispatcher from completing them as well.
    if (r.Code == VELMCTL_UART_READ)
        return forward(r.Request, r.Ctx->UartRxQueue);
    if (r.Code == VELMCTL_UART_WRITE)
        return forward(r.Request, r.Ctx->UartTxQueue);
    VelmUART_DeviceControl(r.Ctx, r.Request, r.Code);
    return Velm_PassedOn();
}

VELM_OUTCOME Velm_RouteDmaQueue(VELM_REQUEST& r) {
    VELM_OUTCOME refusal;
    if (!Velm_CheckOwner(r, Velm_DmaFlag(r.Channel), &refusal))
        return refusal;
    return forward(r.Request, r.Ctx->DmaQueue[r.Channel]);
}

VELM_OUTCOME Velm_RouteFrameMemory(VELM_REQUEST& r) {
    const FrameMemory* entry = NULL;
    for (const auto& f : kFrameMemory)
        if (f.code == r.Code)
            entry = &f;
    if (!entry)
        return Velm_Complete(STATUS_INVALID_DEVICE_REQUEST, 0);
    unsigned c = entry->channel;
    // No key is taken from these requests, so the handle is checked instead: the key holding the
    // channel's DMA flag must have been obtained on it. An owner of 0 is refused.
    if (!Velm_HandleOwns(r.Request, Velm_OwnerOfFlag(r.Ctx, Velm_DmaFlag(c)))) {
        // The error goes to the channel of the row, and no Result is written because the output
        // buffer is the frame memory itself.
        r.Ctx->MainError[c] = VELM_ERROR_ACCESS_DENIED;
        return Velm_Complete(STATUS_ACCESS_DENIED, 0);
    }
    PMDL mdl = NULL;
    // The MDL belongs to the request and describes the caller's output buffer; it is valid only
    // until the request completes.
    NTSTATUS status = WdfRequestRetrieveOutputWdmMdl(r.Request, &mdl);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfRequestRetrieveOutputWdmMdl failed, status=0x%08X\r\n",
                        (ULONG)status);
        return Velm_Complete(status, 0);
    }
    status = entry->handler(r.Ctx, c, r.Request, mdl);
    // Any other status, success included, ends the request now with no bytes reported. Only a
    // request the DMA part has kept becomes cancelable.
    if (status != STATUS_PENDING)
        return Velm_Complete(status, 0);
    Velm_MarkCancelable(r.Request, entry->cancel);
    return Velm_Pending();
}
