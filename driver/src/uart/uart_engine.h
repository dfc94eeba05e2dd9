// The UART's byte engine between its request handlers: reads and writes that stay pending until
// the DPCs, their timers or their cancellation end them, and the baud-rate divisor.
#pragma once

#include "uart_state.h"

// A transfer of one request. Driver requests carry their answer; COM-port requests their buffer.
struct VELM_UART_TRANSFER {
    WDFREQUEST Request;
    PUCHAR Data;
    ULONG Length;
    PULONG Answer; // NULL for a COM-port request
};

// Both take the request over unless they refuse it at once (a read or write already pending:
// STATUS_DEVICE_BUSY, error 46), in which case the caller completes it.
NTSTATUS VelmUART_Read(PVELM_DEVICE_CONTEXT ctx, unsigned channel,
                       const VELM_UART_TRANSFER& transfer);
NTSTATUS VelmUART_Write(PVELM_DEVICE_CONTEXT ctx, unsigned channel,
                        const VELM_UART_TRANSFER& transfer);

// The transmit ring ran empty: queues the pending write's next bytes, or ends it once every
// byte left.
void VelmUART_TxContinue(PVELM_DEVICE_CONTEXT ctx, unsigned channel);

// Ends a held read or write with STATUS_CANCELLED; FALSE when the request is not one of them.
BOOLEAN VelmUART_CancelRead(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request);
BOOLEAN VelmUART_CancelWrite(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request);

// A cancel routine's work: `cancel` ends the request when it is the one held; any other request
// is logged with `mismatch` and completed as cancelled all the same.
void VelmUART_EndCancelled(WDFREQUEST request, BOOLEAN (*cancel)(PVELM_DEVICE_CONTEXT, WDFREQUEST),
                           PCSTR mismatch);

EVT_WDF_REQUEST_CANCEL VelmDMA_EvtRxCancel;
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtTxCancel;
EVT_WDF_TIMER VelmUART_EvtRxTotalTimeout;
EVT_WDF_TIMER VelmUART_EvtRxInterTimeout;
EVT_WDF_TIMER VelmUART_EvtTxTotalTimeout;

// Baud rates: STATUS_INVALID_PARAMETER (error 314) for a rate outside the table without a
// divisor; reading a divisor outside the table gives STATUS_INTERNAL_ERROR (error 315).
NTSTATUS VelmUART_SetBaudRate(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG baud,
                              ULONG divisor);
NTSTATUS VelmUART_GetBaudRate(PVELM_DEVICE_CONTEXT ctx, unsigned channel, PULONG baud,
                              PULONG divisor);
void VelmUART_SetDivisorReg(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG divisor);

// The device context behind a request or a timer.
PVELM_DEVICE_CONTEXT VelmUART_ContextOfRequest(WDFREQUEST request);
