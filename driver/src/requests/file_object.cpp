/*
 * Sets up a handle at create and gives back what it held at close. Each handle first gets a key
 * table; one whose name contains the UART name must also win the single COM-port slot,
 * ComPortOpen, and receives a file context. Close releases the camera events of the handle's keys,
 * then frees the slot if the handle was the COM port.
 */
#include "requests.h"

#include "device_context.h"
#include "log/log.h"
#include "request_completion.h"
#include "uart/uart.h"

namespace {

const WCHAR kUartName[] = u"velm_uart";

// The case-sensitive search of the file name for "velm_uart".
bool is_com_port_name(PCUNICODE_STRING name) {
    // A handle opened without a name counts as a board handle.
    if (!name || !name->Buffer)
        return false;
    const size_t length = name->Length / sizeof(WCHAR);
    const size_t needle = sizeof(kUartName) / sizeof(WCHAR) - 1;
    // Adding on the left avoids an unsigned underflow: a name shorter than the 9 characters sought
    // never enters the loop.
    for (size_t i = 0; i + needle <= length; ++i)
        if (memcmp(name->Buffer + i, kUartName, needle * sizeof(WCHAR)) == 0)
            return true;
    return false;
}

BOOLEAN NTAPI reset_rx_ring(WDFINTERRUPT, WDFCONTEXT context) {
    VelmUART_ResetRxRing(static_cast<PVELM_DEVICE_CONTEXT>(context), 0);
    return TRUE;
}

NTSTATUS open_com_port(PVELM_DEVICE_CONTEXT ctx, WDFFILEOBJECT file) {
    // The exchange tests and takes the slot in one step, so of two simultaneous opens just one
    // succeeds.
    if (InterlockedCompareExchange(&ctx->ComPortOpen, 1, 0) != 0)
        return STATUS_DEVICE_BUSY;
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, FILEOBJECT_CONTEXT);
    PFILEOBJECT_CONTEXT context;
    NTSTATUS status = WdfObjectAllocateContext((WDFOBJECT)file, &attributes, (PVOID*)&context);
    if (!NT_SUCCESS(status)) {
        // Without this a failed open would leave the port busy for later callers.
        InterlockedExchange(&ctx->ComPortOpen, 0);
        return status;
    }
    context->DeviceContext = ctx;
    context->UartChannel = 0;
    // Runs under the interrupt's lock, so the interrupt routine cannot use the ring during the
    // reset.
    WdfInterruptSynchronize(ctx->Interrupt, reset_rx_ring, ctx);
    return STATUS_SUCCESS;
}

// The events registered by the handle's keys go with it.
void release_handle_events(PVELM_DEVICE_CONTEXT ctx, WDFFILEOBJECT file) {
    PVELM_HANDLE_KEYS keys = VelmGetHandleKeys((WDFOBJECT)file);
    if (!keys)
        return;
    DeviceLock lock(ctx);
    for (ULONG i = 0; i < keys->Count; ++i)
        VelmCamEvents_ReleaseKey(ctx, keys->Keys[i]);
}

} // namespace

void VelmMAIN_EvtDeviceFileCreate(WDFDEVICE device, WDFREQUEST request, WDFFILEOBJECT file) {
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(device);
    NTSTATUS status = Velm_InitHandleKeys(file);
    if (NT_SUCCESS(status) && is_com_port_name(WdfFileObjectGetFileName(file)))
        status = open_com_port(ctx, file);
    WdfRequestComplete(request, status);
}

void VelmMAIN_EvtDeviceFileClose(WDFFILEOBJECT file) {
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfFileObjectGetDevice(file));
    release_handle_events(ctx, file);
    if (!is_com_port_name(WdfFileObjectGetFileName(file)))
        return;
    // A handle without the context never finished open_com_port, so the slot is not its to free.
    if (!VelmGetFileContext((WDFOBJECT)file)) {
        TalKM_LogOutput(LOG_ERR, "VelmMAIN_EvtDeviceFileClose: pContext==NULL for pFound0\r\n");
        return;
    }
    InterlockedExchange(&ctx->ComPortOpen, 0);
}
