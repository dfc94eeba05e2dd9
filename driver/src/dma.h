// DMA grabbing: what bring-up, power, the interrupt routine and the dispatcher call.
#pragma once

#include "device_context.h"

NTSTATUS VelmDMA_Init(PVELM_DEVICE_CONTEXT ctx);
// Stops grabbing on the channel and frees its buffer-number rings.
void VelmDMA_Release(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
void VelmDMA_StopGrabbing(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
NTSTATUS VelmDMA_PauseGrabbing(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
NTSTATUS VelmDMA_ResumeGrabbing(PVELM_DEVICE_CONTEXT ctx, unsigned channel);

// Interrupt part: claims the channel's DMA bits into `ack` and sets its DPC flags.
BOOLEAN VelmDMA_Isr(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG64 mask, ULONG64 status,
                    PULONG64 ack);
void VelmDMA_DoDPC(PVELM_DEVICE_CONTEXT ctx, unsigned channel, unsigned queue);

EVT_WDF_IO_QUEUE_IO_DEVICE_CONTROL VelmDMA_EvtIoDeviceControl;

// Frame-memory requests: STATUS_PENDING keeps the request, which the dispatcher then marks
// cancelable with the matching cancel routine.
NTSTATUS VelmDMA_SetImageBuffer(PVELM_DEVICE_CONTEXT ctx, unsigned channel, WDFREQUEST request,
                                PMDL mdl);
NTSTATUS VelmDMA_SetBufferData(PVELM_DEVICE_CONTEXT ctx, unsigned channel, WDFREQUEST request,
                               PMDL mdl);
NTSTATUS VelmDMA_SnapImage(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request, PMDL mdl);
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtImageBufferCancel;
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtBufferDataCancel;
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtSnapCancel;

// Buffer hand-over; each sets the channel's DmaError.
NTSTATUS VelmDMA_LockBuffer(PVELM_DEVICE_CONTEXT ctx, unsigned channel, WDFREQUEST request,
                            DMA_BUFFER_DATA* answer);
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtLockCancel;
NTSTATUS VelmDMA_FreeBuffer(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG index);
