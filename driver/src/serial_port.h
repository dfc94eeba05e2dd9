// The COM-port emulation: the standard serial requests and the serial child device.
#pragma once

#include "device_context.h"

// Standard serial requests of a COM-port handle; completes the request.
void VelmSerial_DeviceControl(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, ULONG code);
// Creates the serial child device unless it exists.
void VelmSerial_EnsureChild(PVELM_DEVICE_CONTEXT ctx);
void VelmSerial_MarkChildMissing(PVELM_DEVICE_CONTEXT ctx);
