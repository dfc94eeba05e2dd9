// The COM-port emulation: the standard serial requests, the wait on the event mask, the COM name
// with its SERIALCOMM entry, and the serial child device.
#pragma once

#include "device_context.h"

// Standard serial requests of a COM-port handle; completes the request (or keeps a wait).
NTSTATUS VelmSerial_DeviceControl(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, ULONG code);
// Received bytes arrived: ends a wait whose mask asks for them.
void VelmSerial_RxArrived(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
// Ends a held wait with STATUS_CANCELLED; FALSE when the request is not one.
BOOLEAN VelmSerial_CancelWait(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request);

// Passive level: creates (by number or by name) or deletes the COM name of a port request, and
// completes it.
EVT_WDF_WORKITEM VelmUART_SerialPortWorkItem;

// Creates the serial child device unless it exists.
void VelmSerial_EnsureChild(PVELM_DEVICE_CONTEXT ctx);
void VelmSerial_MarkChildMissing(PVELM_DEVICE_CONTEXT ctx);
