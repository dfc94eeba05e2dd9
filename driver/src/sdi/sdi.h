// The SDI receiver, converter, lookup table and statistics: what bring-up, power, the DMA part,
// the DPC and the dispatcher call.
#pragma once

#include "device_context.h"

// Receiver registers through REG_SDI_I2C (always window 0). Read and write clear the channel's
// MainError and set MainError[0] to 103 when the interface stays busy.
BOOLEAN VelmI2C_Read(PVELM_DEVICE_CONTEXT ctx, unsigned channel, USHORT address, PUSHORT value);
BOOLEAN VelmI2C_Write(PVELM_DEVICE_CONTEXT ctx, unsigned channel, USHORT address, USHORT value);
// A read that leaves the error words alone.
BOOLEAN VelmI2C_ReadQuiet(PVELM_DEVICE_CONTEXT ctx, USHORT address, PUSHORT value);
// The channel's I2C queue: SDI status, receiver register read and write.
EVT_WDF_IO_QUEUE_IO_DEVICE_CONTROL VelmI2C_EvtDeviceControl;
void Velm_GetSDIStatus(PVELM_DEVICE_CONTEXT ctx, unsigned channel, VELM_SDI_STATUS* status);

// The receiver's audio sample size: 0 24 bits, 1 16 bits.
BOOLEAN VelmAudio_SetMode(PVELM_DEVICE_CONTEXT ctx, ULONG mode);

// Each sets the channel's MainError; STATUS_INTERNAL_ERROR when the card part refuses.
NTSTATUS VelmCSC_Set(PVELM_DEVICE_CONTEXT ctx, unsigned channel, const VELM_CSC_BLOCK* block);
NTSTATUS VelmCSC_Get(PVELM_DEVICE_CONTEXT ctx, unsigned channel, VELM_CSC_BLOCK* block);
NTSTATUS VelmCSC_LUT_Set(PVELM_DEVICE_CONTEXT ctx, unsigned channel, const VELM_LUT* lut);
NTSTATUS VelmSTAT_GetStatistics(PVELM_DEVICE_CONTEXT ctx, const VELMCTL_HEADER* header,
                                PVOID answer);

// The input is present (or the driver parameters say to treat it as present).
BOOLEAN VelmSDI_CameraConnected(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
// The reaction to the input locking or unlocking, from the DPC.
void VelmSDI_DoDPC(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
