// The per-card device context, the per-handle contexts and the work-item context, with what every
// part does to the context: the device lock, the DPC flag word and passive-level work.
#pragma once

#include <ntddk.h>
#include <wdf.h>

#include "dma/dma_channel.h" // the DMA part's per-channel state, held in the context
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

// The device's synchronization lock, held for a scope by passive-level code that shares state
// with the request handlers, the DPC and the timers.
class DeviceLock {
public:
    explicit DeviceLock(PVELM_DEVICE_CONTEXT ctx) : device_(ctx->Device) {
        WdfObjectAcquireLock((WDFOBJECT)device_);
    }
    ~DeviceLock() { WdfObjectReleaseLock((WDFOBJECT)device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    WDFDEVICE device_;
};

// DPC flag bits of channel c: the interrupt routine sets them, the DPC runs the part they name
// and the part clears its bit.
constexpr LONG VELM_DPC_UART_RX(unsigned c) {
    return 0x1 << c;
}
constexpr LONG VELM_DPC_UART_TX(unsigned c) {
    return 0x10 << c;
}
constexpr LONG VELM_DPC_DMA_0(unsigned c) {
    return 0x100 << c;
}
constexpr LONG VELM_DPC_DMA_1(unsigned c) {
    return 0x1000 << c;
}
constexpr LONG VELM_DPC_SDI_OFF(unsigned c) {
    return 0x10000 << c;
}
constexpr LONG VELM_DPC_SDI_ON(unsigned c) {
    return 0x100000 << c;
}

// Clears DPC flag bits, synchronised with the service routine.
void Velm_ClearDPCFlag(PVELM_DEVICE_CONTEXT ctx, LONG mask);

// Passive-level work for a request: the callback owns the request and deletes its work item.
NTSTATUS Velm_QueuePassiveLevelCallback(PVELM_DEVICE_CONTEXT ctx, WDFREQUEST request,
                                        PFN_WDF_WORKITEM callback);
