// The wait on the event mask (IOCTL_SERIAL_SET_WAIT_MASK, IOCTL_SERIAL_WAIT_ON_MASK).
#pragma once

#include "uart_state.h"

// STATUS_PENDING keeps the request as the channel's wait.
NTSTATUS VelmSerial_WaitOnMask(PVELM_DEVICE_CONTEXT ctx, unsigned channel, WDFREQUEST request,
                               PULONG events);
// Stores the mask (at most 0x1FFF) and ends a pending wait with no event.
NTSTATUS VelmSerial_SetWaitMask(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG mask);
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtWaitCancel;
