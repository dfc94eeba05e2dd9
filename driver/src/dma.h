// DMA grabbing: what bring-up, power, the interrupt routine, the SDI part and the dispatcher
// call. Everything but the interrupt part runs under the device's synchronisation lock.
#pragma once

#include "device_context.h"

// Enabler, pointer lists, skip page and snap timer of both channels.
NTSTATUS VelmDMA_Init(PVELM_DEVICE_CONTEXT ctx);
// Stops grabbing on the channel and frees what its rings and enabler hold.
void VelmDMA_Release(PVELM_DEVICE_CONTEXT ctx, unsigned channel);

NTSTATUS VelmDMA_StartGrabbing(PVELM_DEVICE_CONTEXT ctx, ULONG skipFlag, unsigned channel);
// Stops the engine, completes every request the channel holds and forgets its registrations.
NTSTATUS VelmDMA_StopGrabbing(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
NTSTATUS VelmDMA_PauseGrabbing(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
NTSTATUS VelmDMA_ResumeGrabbing(PVELM_DEVICE_CONTEXT ctx, unsigned channel);

// Interrupt part: claims the channel's DMA bits into `ack` and sets its DPC flags.
BOOLEAN VelmDMA_Isr(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG64 mask, ULONG64 status,
                    PULONG64 ack);
// The queue whose transfer ended first when both ended before one DPC (by their time stamps).
unsigned VelmDMA_FirstEnded(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
// Completion of one transfer of the channel's queue, from the DPC.
void VelmDMA_DoDPC(PVELM_DEVICE_CONTEXT ctx, unsigned channel, unsigned queue);

// The channel DMA queues' requests: prepare, start, stop, reset and the snap time-out.
EVT_WDF_IO_QUEUE_IO_DEVICE_CONTROL VelmDMA_EvtDeviceControl;
// Sizes the channel's frame and pointer lists from the request and writes its parameters to the
// card; grabbing is stopped already.
NTSTATUS VelmDMA_Prepare(PVELM_DEVICE_CONTEXT ctx, const VELMCTL_PREPARE_REQUEST* in,
                         PULONG frameSize);
EVT_WDF_PROGRAM_DMA VelmDMA_ProgramDma;
EVT_WDF_TIMER VelmDMA_SnapTimeout;

// Frame-memory requests: STATUS_PENDING keeps the request, which the dispatcher then marks
// cancelable with the matching cancel routine.
NTSTATUS VelmDMA_AddImageBuffer(PVELM_DEVICE_CONTEXT ctx, unsigned channel, WDFREQUEST request,
                                PMDL mdl);
NTSTATUS VelmDMA_SetImageDataBuffer(PVELM_DEVICE_CONTEXT ctx, unsigned channel, WDFREQUEST request,
                                    PMDL mdl);
NTSTATUS VelmDMA_Snap(PVELM_DEVICE_CONTEXT ctx, unsigned channel, WDFREQUEST request, PMDL mdl);
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtBuffCancel;
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtBuffDataCancel;
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtSnapCancel;

// Buffer hand-over; each sets the channel's DmaError. A lock answered STATUS_PENDING is kept
// by the channel and must then be marked cancelable with VelmDMA_EvtLockBuffCancel.
NTSTATUS VelmDMA_LockRequest(PVELM_DEVICE_CONTEXT ctx, unsigned channel, WDFREQUEST request,
                             DMA_BUFFER_DATA* answer);
EVT_WDF_REQUEST_CANCEL VelmDMA_EvtLockBuffCancel;
NTSTATUS VelmDMA_BuffFree(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG index);
