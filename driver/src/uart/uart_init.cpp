// Bringing the UART up with the hardware and down again: its state beside the device context,
// rings, default divisor and time-outs, the three timers of channel 0.
#include "log/log.h"
#include "uart.h"
#include "uart_engine.h"
#include "uart_ring.h"
#include "uart_sync.h"

namespace {

// Builds the channel state in two layers. Timers and the wait lock are made once and stay with the
// device, while rings and defaults are set up by VelmUART_Init and the rings are freed again by
// VelmUART_Release. The rest of the driver sees the state only when Init stores it in ctx->Uart,
// after rings and defaults are in place. Release goes the other way: timers stop, ctx->Uart is
// cleared under the interrupt lock, and the rings go last.
constexpr ULONG kDefaultDivisor = 68; // 115200 baud
// In the order set_timeouts assigns them: RxI 0, RxM 1, RxC 10, TxM 1, TxC 10.
constexpr VELM_UART_TIMEOUTS kDefaultTimeouts = {0, 1, 10, 1, 10};

// With the device as parent, the framework deletes the timers and the lock along with it, and the
// timer callbacks can find the device through WdfTimerGetParentObject.
WDF_OBJECT_ATTRIBUTES attributes_of(PVELM_DEVICE_CONTEXT ctx) {
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT(&attributes);
    attributes.ParentObject = (WDFOBJECT)ctx->Device;
    return attributes;
}

NTSTATUS create_timer(PVELM_DEVICE_CONTEXT ctx, PFN_WDF_TIMER callback, WDFTIMER* timer,
                      PCSTR name) {
    // An Init after a release keeps the timer it finds.
    if (*timer)
        return STATUS_SUCCESS;
    WDF_TIMER_CONFIG config;
    WDF_TIMER_CONFIG_INIT(&config, callback);
    WDF_OBJECT_ATTRIBUTES attributes = attributes_of(ctx);
    NTSTATUS status = WdfTimerCreate(&config, &attributes, timer);
    if (!NT_SUCCESS(status))
        TalKM_LogOutput(LOG_ERR, "WdfTimerCreate failed for %s, status=0x%08X\r\n", name,
                        (ULONG)status);
    return status;
}

// The state lives as long as the device; the timers are created once.
NTSTATUS uart_context(PVELM_DEVICE_CONTEXT ctx, PVELM_UART* out) {
    PVELM_UART uart = VelmGetUartContext((WDFOBJECT)ctx->Device);
    if (!uart) {
        WDF_OBJECT_ATTRIBUTES attributes;
        WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, VELM_UART);
        NTSTATUS status =
            WdfObjectAllocateContext((WDFOBJECT)ctx->Device, &attributes, (PVOID*)&uart);
        if (!NT_SUCCESS(status))
            return status;
    }
    NTSTATUS status =
        create_timer(ctx, VelmUART_EvtRxTotalTimeout, &uart->RxTotalTimer, "RxTotalTimer0");
    if (NT_SUCCESS(status))
        status =
            create_timer(ctx, VelmUART_EvtRxInterTimeout, &uart->RxInterTimer, "RxInterTimer0");
    if (NT_SUCCESS(status))
        status =
            create_timer(ctx, VelmUART_EvtTxTotalTimeout, &uart->TxTotalTimer, "TxTotalTimer0");
    WDF_OBJECT_ATTRIBUTES lockAttributes = attributes_of(ctx);
    if (NT_SUCCESS(status) && !uart->PortLock)
        status = WdfWaitLockCreate(&lockAttributes, &uart->PortLock);
    *out = uart;
    return status;
}

// Stops at the first failure and leaves the rings already made. VelmUART_Init then runs free_rings
// over every ring, so VelmUART_RingFree has to accept one that was not allocated.
BOOLEAN allocate_rings(PVELM_UART uart) {
    for (auto& u : uart->Channel)
        if (!VelmUART_RingAlloc(&u.Rx, VELM_UART_RING_SIZE) ||
            !VelmUART_RingAlloc(&u.Tx, VELM_UART_RING_SIZE))
            return FALSE;
    return TRUE;
}

void free_rings(PVELM_UART uart) {
    for (auto& u : uart->Channel) {
        VelmUART_RingFree(&u.Rx);
        VelmUART_RingFree(&u.Tx);
    }
}

void set_defaults(PVELM_UART uart) {
    for (auto& u : uart->Channel) {
        u.Divisor = kDefaultDivisor;
        u.Timeouts = kDefaultTimeouts;
    }
}

} // namespace

NTSTATUS VelmUART_Init(PVELM_DEVICE_CONTEXT ctx) {
    VELM_LOG_SCOPE(LOG_URT);
    // A card without a UART is no failure: Init succeeds without setting ctx->Uart, so there is no
    // channel state to use.
    if (!ctx->UartPresent) {
        TalKM_LogOutput(LOG_WRN, "UART not supported - nothing to initialize\r\n");
        return STATUS_SUCCESS;
    }
    PVELM_UART uart = NULL;
    NTSTATUS status = uart_context(ctx, &uart);
    if (NT_SUCCESS(status) && !allocate_rings(uart)) {
        free_rings(uart);
        status = STATUS_INSUFFICIENT_RESOURCES;
    }
    if (NT_SUCCESS(status)) {
        set_defaults(uart);
        ctx->Uart = uart;
        VelmUART_SetDivisorReg(ctx, VELM_UART_CHANNEL, kDefaultDivisor);
    }
    return trace.leave(status);
}

void VelmUART_Release(PVELM_DEVICE_CONTEXT ctx) {
    PVELM_UART uart = ctx->Uart;
    if (!uart)
        return;
    // TRUE waits for a running callback to return, since the callbacks still use ctx->Uart and the
    // rings; this needs passive level.
    WdfTimerStop(uart->RxTotalTimer, TRUE);
    WdfTimerStop(uart->RxInterTimer, TRUE);
    WdfTimerStop(uart->TxTotalTimer, TRUE);
    {
        UartIrqLock lock(ctx);
        ctx->Uart = NULL; // file create and the interrupt routine find no UART from here
    }
    free_rings(uart);
}

void VelmUART_RestoreDivisor(PVELM_DEVICE_CONTEXT ctx) {
    if (VELM_UART_STATE* u = VelmUART_State(ctx, VELM_UART_CHANNEL))
        VelmUART_SetDivisorReg(ctx, VELM_UART_CHANNEL, u->Divisor);
}
