// Per-channel DMA state: the resources made at bring-up, the prepared frame layout, the
// registered frame memory with the driver's own record of every frame, the buffer-number rings
// and the two pointer queues.
#pragma once

#include <ntddk.h>
#include <wdf.h>

#include "velm_ioctl.h"

constexpr ULONG BUFF_ARR_LEN = 4096; // image-buffer slots; the last one stays unused
constexpr ULONG VELM_PTRQ_BUFFER_BYTES = 0x40000;
constexpr ULONG VELM_PTRQ_ENTRIES = VELM_PTRQ_BUFFER_BYTES / sizeof(ULONG64);
constexpr ULONG VELM_PTRQ_MAX_PAGES = VELM_PTRQ_ENTRIES / 2; // each queue has half the lists
constexpr ULONG VELM_PTRQ_ROUNDING = 128;
constexpr ULONG VELM_SKIP_PAGE_BYTES = 8192;
constexpr ULONG VELM_SNAP_TIMEOUT_DEFAULT = 500;
constexpr ULONG VELM_DMA_MAX_LENGTH = 0x70000000;
constexpr ULONG VELM_DMA_ALIGNMENT = 15;
constexpr ULONG VELM_FIFO_TAG = 0x5161726E;

// A ring of buffer numbers (ReadyFifo, DoneFifo): storage from non-paged pool, kept and reused
// while it is large enough.
struct VELM_BUFFER_FIFO {
    PULONG Items;
    ULONG Capacity;
    ULONG Head; // position of the oldest number
    ULONG Count;
};

// The driver's record of one registered frame. The interrupt routine writes the completion
// fields of frames in DMA; everything else changes under the device lock. The client's
// DMA_BUFFER_DATA array is a copy written from here, never read back.
struct VELM_FRAME {
    ULONG Fnum;
    ULONG Epoch; // the channel's CounterEpoch when Fnum was taken
    ULONG Ts;
    ULONG DmaStatus;
    UCHAR Field;
    ULONG State;    // DMA_BUFFER_STATE
    ULONG Mdl;      // the image buffer holding the frame
    ULONG MdlFrame; // the frame's position inside it
    ULONG64 Count;
};

enum VELM_QUEUE_LOAD : LONG {
    VELM_QUEUE_IDLE = 0,  // nothing loaded: no transfer can complete
    VELM_QUEUE_FRAME = 1, // a registered frame
    VELM_QUEUE_SKIP = 2,  // the skip page
};

struct VELM_DMA_QUEUE {
    ULONG Channel;
    ULONG Index;
    WDFDMATRANSACTION Transaction; // from start or resume to stop or pause
    BOOLEAN Initialized;           // the transaction holds a transfer
    BOOLEAN Programmed;            // the last program-DMA call loaded the queue
    volatile LONG Load;            // VELM_QUEUE_LOAD; read by the interrupt routine
    volatile ULONG Buffer;         // the frame's number while Load is VELM_QUEUE_FRAME
};

struct VELM_DMA_CHANNEL {
    WDFDMAENABLER Enabler;
    WDFCOMMONBUFFER PtrqBuffer;
    PULONG64 Ptrq; // the pointer lists: queue 0's at entry 0, queue 1's at PtrqCount
    ULONG64 PtrqBus;
    WDFCOMMONBUFFER SkipBuffer;
    ULONG64 SkipBus;
    WDFTIMER SnapTimer;
    ULONG SnapTimeout;

    ULONG FrameSize; // 0 until prepared
    ULONG PtrqCount;

    PMDL Mdl[BUFF_ARR_LEN];
    WDFREQUEST BuffReq[BUFF_ARR_LEN];
    ULONG MdlCount;
    ULONG BuffCount;

    WDFREQUEST BuffDataReq;
    DMA_BUFFER_DATA* BuffData;   // the client's array, mapped
    VELM_FRAME* volatile Frames; // one per frame of the array, from pool
    ULONG FrameCount;

    ULONG SkipFlag;
    VELM_BUFFER_FIFO ReadyFifo;
    VELM_BUFFER_FIFO DoneFifo;
    VELM_DMA_QUEUE Queue[2];
    volatile LONG Expected; // the queue whose completion comes next
    // Changes whenever the card starts counting frames afresh (power-up): numbers of
    // different epochs are not comparable.
    volatile ULONG CounterEpoch;

    WDFREQUEST LockReq;
    WDFREQUEST SnapReq;
    PUCHAR SnapVa;
    ULONG SnapCopied;
    ULONG SnapWanted;
    ULONGLONG SnapDeadline; // interrupt time at which the snap times out
};
