// The SDI receiver, converter, lookup table and statistics: what bring-up, power, the DPC and
// the dispatcher call.
#pragma once

#include "device_context.h"

EVT_WDF_IO_QUEUE_IO_DEVICE_CONTROL VelmI2C_EvtDeviceControl;
BOOLEAN VelmI2C_Write(PVELM_DEVICE_CONTEXT ctx, unsigned channel, USHORT address, USHORT value);
// The receiver's audio sample size: 0 24 bits, 1 16 bits.
BOOLEAN VelmAudio_SetMode(PVELM_DEVICE_CONTEXT ctx, ULONG mode);

// Each sets the channel's MainError; STATUS_INTERNAL_ERROR when the card part refuses.
NTSTATUS VelmCSC_Set(PVELM_DEVICE_CONTEXT ctx, unsigned channel, const VELM_CSC_BLOCK* block);
NTSTATUS VelmCSC_Get(PVELM_DEVICE_CONTEXT ctx, unsigned channel, VELM_CSC_BLOCK* block);
NTSTATUS VelmCSC_LUT_Set(PVELM_DEVICE_CONTEXT ctx, unsigned channel, const VELM_LUT* lut);
NTSTATUS VelmSTAT_GetStatistics(PVELM_DEVICE_CONTEXT ctx, const VELMCTL_HEADER* header,
                                PVOID answer);

// The reaction to the input locking or unlocking, from the DPC.
void VelmSDI_DoDPC(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
