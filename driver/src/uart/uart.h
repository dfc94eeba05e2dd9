// The card's UART and its COM-port emulation: what bring-up, power, the interrupt routine, file
// create and the dispatcher call.
#pragma once

#include "device_context.h"

NTSTATUS VelmUART_Init(PVELM_DEVICE_CONTEXT ctx);
void VelmUART_Release(PVELM_DEVICE_CONTEXT ctx);
// Writes the saved baud-rate divisor back after power-up.
void VelmUART_RestoreDivisor(PVELM_DEVICE_CONTEXT ctx);
// Empties the channel's receive ring; called synchronised with the interrupt.
void VelmUART_ResetRxRing(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
void VelmUART_DeleteComPort(PVELM_DEVICE_CONTEXT ctx);
// At a queue stop: cancels the request when it is a read, write or wait the UART holds, and
// answers TRUE; such a request needs no stop acknowledgement.
BOOLEAN VelmUART_CancelHeldRequest(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request);

BOOLEAN VelmUART_Isr(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG64 mask, ULONG64 status,
                     PULONG64 ack);
void VelmUART_RxDpc(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
void VelmUART_TxDpc(PVELM_DEVICE_CONTEXT ctx, unsigned channel);

EVT_WDF_IO_QUEUE_IO_DEVICE_CONTROL VelmUART_EvtIoDeviceControl;
EVT_WDF_IO_QUEUE_IO_READ VelmUART_EvtIoRead;
EVT_WDF_IO_QUEUE_IO_WRITE VelmUART_EvtIoWrite;
// The UART requests other than read and write; completes the request.
void VelmUART_DeviceControl(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, ULONG code);

// ---- the COM port --------------------------------------------------------------------------
// Standard serial requests of a COM-port handle; completes the request (or keeps a wait).
NTSTATUS VelmSerial_DeviceControl(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, ULONG code);

// Creates the serial child device unless it exists.
void VelmSerial_EnsureChild(PVELM_DEVICE_CONTEXT ctx);
void VelmSerial_MarkChildMissing(PVELM_DEVICE_CONTEXT ctx);
