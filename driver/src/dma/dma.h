// DMA grabbing: what bring-up, power, the interrupt routine, the SDI part and the dispatcher
// call. Everything but the interrupt part runs under the device's synchronisation lock.
#pragma once

#include "device_context.h"

// Order of the card's 16-bit frame numbers and 32-bit time stamps, which wrap.
// TRUE when frame `a` came before frame `b`, across the wrap from 0xFFFF to 0.
constexpr bool Velm_FrameBefore(ULONG a, ULONG b) {
    return (SHORT)(USHORT)(a - b) < 0;
}

// TRUE when time stamp `a` came before time stamp `b`, across the wrap.
constexpr bool Velm_TimeBefore(ULONG a, ULONG b) {
    return (LONG)(a - b) < 0;
}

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
// The DPC's part: completes the transfers of the channel's queues whose flags `dpcFlags` holds,
// the older first.
void VelmDMA_DoDPC(PVELM_DEVICE_CONTEXT ctx, unsigned channel, LONG dpcFlags);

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

// The parameters a prepare request carries (bytes 5-13), as each channel keeps them, and their
// writing to the card: at the prepare and again at power-up.
enum VELM_SAVED_PARAM {
    VELM_SAVED_VIDEO_MODE = 0, // audio channel: the sample format
    VELM_SAVED_VIDEO_FORMAT = 1,
    VELM_SAVED_DMA_FORMAT = 2,
    VELM_SAVED_CHIP_RESET = 3,
    VELM_SAVED_DVB_ASI = 4,
    VELM_SAVED_TIM_861 = 5,
    VELM_SAVED_SW_EN = 6,
    VELM_SAVED_IOPROC = VELM_SAVED_IOPROC_EN,
    VELM_SAVED_STANDBY = 8,
};

// Channel 0's fields of REG_VIDEO_PARAMS and REG_SDI_DISCRETES; "IOPROC_en" only when asked.
void Velm_WriteVideoParams(PVELM_DEVICE_CONTEXT ctx, BOOLEAN withIoproc);
// Channel 1's "Audio_mode" and the receiver's sample size.
void Velm_WriteAudioParams(PVELM_DEVICE_CONTEXT ctx);
