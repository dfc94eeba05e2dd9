// The COM-port emulation's steps the UART's own files call: received bytes, a held wait, the
// port requests' work item, and the wait on the event mask.
#pragma once

#include "uart_state.h"

// Received bytes arrived: ends a wait whose mask asks for them.
void VelmSerial_RxArrived(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
// Ends a held wait with STATUS_CANCELLED; FALSE when the request is not one.
BOOLEAN VelmSerial_CancelWait(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request);

// Passive level: creates (by number or by name) or deletes the COM name of a port request, and
// completes it.
EVT_WDF_WORKITEM VelmUART_SerialPortWorkItem;

// The wait on the event mask (IOCTL_SERIAL_SET_WAIT_MASK, IOCTL_SERIAL_WAIT_ON_MASK).
// STATUS_PENDING keeps the request as the channel's wait.
NTSTATUS VelmSerial_WaitOnMask(PVELM_DEVICE_CONTEXT ctx, unsigned channel, WDFREQUEST request,
                               PULONG events);
// Stores the mask (at most 0x1FFF) and ends a pending wait with no event.
NTSTATUS VelmSerial_SetWaitMask(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG mask);
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtWaitCancel;
