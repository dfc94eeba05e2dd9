// The per-card device context, the per-handle contexts and the work-item context.
#pragma once

#include <ntddk.h>
#include <wdf.h>

#include "dma_channel.h"
#include "velm_ioctl.h"
#include "velm_regs.h"

constexpr ULONG VELM_POOL_TAG = 0x56656C6D; // "Velm"
constexpr unsigned VELM_CHANNELS = 2;
constexpr unsigned VELM_ACCESS_BITS = 32;
constexpr unsigned VELM_CAMERA_EVENTS_PER_CHANNEL = 16;
constexpr unsigned VELM_KEYS_PER_HANDLE = 16;
constexpr unsigned VELM_SAVED_VIDEO_PARAMS = 9; // bytes 5-13 of the prepare request
constexpr unsigned VELM_SAVED_IOPROC_EN = 7;    // "IOPROC_en" among them

enum VELM_DMA_STATE : ULONG {
    VELM_DMA_STOPPED = 0,
    VELM_DMA_GRABBING = 1,
    VELM_DMA_PAUSED = 2,   // the signal was lost
    VELM_DMA_SUSPENDED = 3 // the card left D0
};

// One camera-event registration: a key's referenced event for a channel.
struct VELM_CAMERA_EVENT {
    ULONG Key; // 0: free
    PKEVENT Event;
    ULONG64 RawHandle;
};

typedef struct _VELM_DEVICE_CONTEXT {
    ULONG InstanceNumber;
    USHORT PciDeviceId;
    WDFDEVICE Device;
    PDEVICE_OBJECT DeviceObject;
    PDEVICE_OBJECT PhysicalDeviceObject;
    BOOLEAN UartPresent;

    WDFQUEUE MainQueue;
    WDFQUEUE UartRxQueue;
    WDFQUEUE UartTxQueue;
    WDFQUEUE DmaQueue[VELM_CHANNELS];
    WDFQUEUE I2cQueue[VELM_CHANNELS];
    WDFINTERRUPT Interrupt;

    PUCHAR Window[VELM_CHANNELS]; // mapped 4 KiB register windows, NULL when absent
    ULONG WindowCount;            // the board's channel count
    BOOLEAN SecondWindow;

    ULONG FpgaRevision;
    ULONG FpgaImageId;
    ULONG SlotNumber;
    PWCHAR SlotText; // pool, VELM_POOL_TAG
    ULONG SlotTextBytes;

    ULONG Lut[VELM_CHANNELS][VELM_LUT_ENTRIES];
    UCHAR LutEnable[VELM_CHANNELS];
    UCHAR SavedVideoParams[VELM_CHANNELS][VELM_SAVED_VIDEO_PARAMS];
    ULONG DmaState[VELM_CHANNELS];
    VELM_DMA_CHANNEL Dma[VELM_CHANNELS];

    ULONG Owner[VELM_ACCESS_BITS]; // key owning each access-mask bit, 0 = unowned
    ULONG MainError[VELM_CHANNELS];
    ULONG DmaError[VELM_CHANNELS];
    ULONG UartError[VELM_CHANNELS];
    VELM_CAMERA_EVENT CameraEvents[VELM_CHANNELS][VELM_CAMERA_EVENTS_PER_CHANNEL];

    volatile LONG ComPortOpen; // channel 0's COM-port handle is open
    struct _VELM_UART* Uart;   // the UART's state (uart_state.h), NULL until it is set up
    volatile LONG DpcFlags;
    ULONG RxDelay;
    ULONG TxDelay;
} VELM_DEVICE_CONTEXT, *PVELM_DEVICE_CONTEXT;

WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(VELM_DEVICE_CONTEXT, VelmGetDeviceContext)

// COM-port handles only.
typedef struct _FILEOBJECT_CONTEXT {
    PVELM_DEVICE_CONTEXT DeviceContext;
    UCHAR UartChannel;
} FILEOBJECT_CONTEXT, *PFILEOBJECT_CONTEXT;

WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(FILEOBJECT_CONTEXT, VelmGetFileContext)

// Every handle: the instance keys obtained on it.
typedef struct _VELM_HANDLE_KEYS {
    ULONG Count;
    ULONG Keys[VELM_KEYS_PER_HANDLE];
} VELM_HANDLE_KEYS, *PVELM_HANDLE_KEYS;

WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(VELM_HANDLE_KEYS, VelmGetHandleKeys)

typedef struct _WORKER_ITEM_CONTEXT {
    PVELM_DEVICE_CONTEXT DeviceContext;
    WDFREQUEST Request;
} WORKER_ITEM_CONTEXT, *PWORKER_ITEM_CONTEXT;

WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(WORKER_ITEM_CONTEXT, VelmGetWorkItemContext)

inline PVELM_DEVICE_CONTEXT Velm_DeviceContext(WDFDEVICE device) {
    return VelmGetDeviceContext((WDFOBJECT)device);
}

inline unsigned Velm_ChannelCount(const VELM_DEVICE_CONTEXT* ctx) {
    return ctx->WindowCount;
}
