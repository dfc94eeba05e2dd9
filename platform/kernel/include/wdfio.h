/* Framework I/O queues. */
#pragma once

#include "wdfdevice.h"

/* Routes a device's I/O requests to driver callbacks through queues. A config chooses how requests
   are handed out and which callback takes each kind, and WdfIoQueueCreate turns it into a queue.
   Request types can then be directed to a particular queue, while the default queue takes what is
   not directed elsewhere. Stop and purge end delivery, each with a form that returns at once and
   one that waits. */
VELM_EXTERN_C_BEGIN

typedef enum _WDF_IO_QUEUE_DISPATCH_TYPE {
    WdfIoQueueDispatchInvalid = 0,
    /* Hands out one request at a time; the next waits until the driver has completed or forwarded
       the current one. */
    WdfIoQueueDispatchSequential,
    /* Hands out requests as they arrive, so the callbacks can overlap and must guard what they
       share. */
    WdfIoQueueDispatchParallel,
    /* Hands out nothing by itself; the driver pulls requests with WdfIoQueueRetrieveNextRequest. */
    WdfIoQueueDispatchManual,
} WDF_IO_QUEUE_DISPATCH_TYPE;

/* The cancelable bit is combined with an action: a suspend of a cancelable request arrives as
   0x10000001. Test the bits with a mask, not by equality. */
typedef enum _WDF_REQUEST_STOP_ACTION_FLAGS {
    WdfRequestStopActionInvalid = 0,
    WdfRequestStopActionSuspend = 0x01,
    WdfRequestStopActionPurge = 0x02,
    WdfRequestStopRequestCancelable = 0x10000000,
} WDF_REQUEST_STOP_ACTION_FLAGS;

typedef void(NTAPI EVT_WDF_IO_QUEUE_IO_DEFAULT)(WDFQUEUE Queue, WDFREQUEST Request);
typedef EVT_WDF_IO_QUEUE_IO_DEFAULT* PFN_WDF_IO_QUEUE_IO_DEFAULT;
typedef void(NTAPI EVT_WDF_IO_QUEUE_IO_READ)(WDFQUEUE Queue, WDFREQUEST Request, size_t Length);
typedef EVT_WDF_IO_QUEUE_IO_READ* PFN_WDF_IO_QUEUE_IO_READ;
typedef void(NTAPI EVT_WDF_IO_QUEUE_IO_WRITE)(WDFQUEUE Queue, WDFREQUEST Request, size_t Length);
typedef EVT_WDF_IO_QUEUE_IO_WRITE* PFN_WDF_IO_QUEUE_IO_WRITE;
/* The output length comes before the input length. Both are size_t, so swapping them compiles
   without complaint. */
typedef void(NTAPI EVT_WDF_IO_QUEUE_IO_DEVICE_CONTROL)(WDFQUEUE Queue, WDFREQUEST Request,
                                                       size_t OutputBufferLength,
                                                       size_t InputBufferLength,
                                                       ULONG IoControlCode);
typedef EVT_WDF_IO_QUEUE_IO_DEVICE_CONTROL* PFN_WDF_IO_QUEUE_IO_DEVICE_CONTROL;
/* The same function type as the ordinary device control callback, so one handler can fill both
   config fields. */
typedef EVT_WDF_IO_QUEUE_IO_DEVICE_CONTROL EVT_WDF_IO_QUEUE_IO_INTERNAL_DEVICE_CONTROL;
typedef EVT_WDF_IO_QUEUE_IO_INTERNAL_DEVICE_CONTROL* PFN_WDF_IO_QUEUE_IO_INTERNAL_DEVICE_CONTROL;
/* For each request the driver still holds, the handler must complete, requeue or acknowledge it,
   or make sure it finishes soon; until then the stop keeps waiting. */
typedef void(NTAPI EVT_WDF_IO_QUEUE_IO_STOP)(WDFQUEUE Queue, WDFREQUEST Request, ULONG ActionFlags);
typedef EVT_WDF_IO_QUEUE_IO_STOP* PFN_WDF_IO_QUEUE_IO_STOP;
typedef void(NTAPI EVT_WDF_IO_QUEUE_IO_RESUME)(WDFQUEUE Queue, WDFREQUEST Request);
typedef EVT_WDF_IO_QUEUE_IO_RESUME* PFN_WDF_IO_QUEUE_IO_RESUME;
typedef void(NTAPI EVT_WDF_IO_QUEUE_IO_CANCELED_ON_QUEUE)(WDFQUEUE Queue, WDFREQUEST Request);
typedef EVT_WDF_IO_QUEUE_IO_CANCELED_ON_QUEUE* PFN_WDF_IO_QUEUE_IO_CANCELED_ON_QUEUE;
typedef void(NTAPI EVT_WDF_IO_QUEUE_STATE)(WDFQUEUE Queue, WDFCONTEXT Context);
typedef EVT_WDF_IO_QUEUE_STATE* PFN_WDF_IO_QUEUE_STATE;

typedef struct _WDF_IO_QUEUE_CONFIG {
    ULONG Size;
    WDF_IO_QUEUE_DISPATCH_TYPE DispatchType;
    WDF_TRI_STATE PowerManaged;
    /* FALSE after init, in which case the framework completes zero-length reads and writes itself
       and the driver does not see them. */
    BOOLEAN AllowZeroLengthRequests;
    BOOLEAN DefaultQueue;
    /* Takes the requests for which no more specific callback below is set. */
    PFN_WDF_IO_QUEUE_IO_DEFAULT EvtIoDefault;
    PFN_WDF_IO_QUEUE_IO_READ EvtIoRead;
    PFN_WDF_IO_QUEUE_IO_WRITE EvtIoWrite;
    PFN_WDF_IO_QUEUE_IO_DEVICE_CONTROL EvtIoDeviceControl;
    PFN_WDF_IO_QUEUE_IO_INTERNAL_DEVICE_CONTROL EvtIoInternalDeviceControl;
    PFN_WDF_IO_QUEUE_IO_STOP EvtIoStop;
    PFN_WDF_IO_QUEUE_IO_RESUME EvtIoResume;
    PFN_WDF_IO_QUEUE_IO_CANCELED_ON_QUEUE EvtIoCanceledOnQueue;
} WDF_IO_QUEUE_CONFIG, *PWDF_IO_QUEUE_CONFIG;

static inline void WDF_IO_QUEUE_CONFIG_INIT(PWDF_IO_QUEUE_CONFIG Config,
                                            WDF_IO_QUEUE_DISPATCH_TYPE DispatchType) {
    memset(Config, 0, sizeof(*Config));
    Config->Size = sizeof(WDF_IO_QUEUE_CONFIG);
    /* Set explicitly because the cleared value would mean WdfFalse, a queue that is not power
       managed. */
    Config->PowerManaged = WdfUseDefault;
    Config->DispatchType = DispatchType;
}
static inline void WDF_IO_QUEUE_CONFIG_INIT_DEFAULT_QUEUE(PWDF_IO_QUEUE_CONFIG Config,
                                                          WDF_IO_QUEUE_DISPATCH_TYPE DispatchType) {
    /* Must come before DefaultQueue is set, since it clears the whole config. */
    WDF_IO_QUEUE_CONFIG_INIT(Config, DispatchType);
    Config->DefaultQueue = TRUE;
}

WDFAPI NTSTATUS NTAPI WdfIoQueueCreate(WDFDEVICE Device, PWDF_IO_QUEUE_CONFIG Config,
                                       PWDF_OBJECT_ATTRIBUTES QueueAttributes, WDFQUEUE* Queue);
WDFAPI WDFDEVICE NTAPI WdfIoQueueGetDevice(WDFQUEUE Queue);
WDFAPI void NTAPI WdfIoQueueStart(WDFQUEUE Queue);
/* Requests that arrive later are still queued, just not delivered. StopComplete runs once the
   driver has finished with those already handed to it. */
WDFAPI void NTAPI WdfIoQueueStop(WDFQUEUE Queue, PFN_WDF_IO_QUEUE_STATE StopComplete,
                                 WDFCONTEXT Context);
/* Waits for the requests the driver holds, so a callback that calls this while holding one from
   the same queue waits for itself. */
WDFAPI void NTAPI WdfIoQueueStopSynchronously(WDFQUEUE Queue);
/* Unlike a stop, this cancels the waiting requests and turns new ones away. */
WDFAPI void NTAPI WdfIoQueuePurge(WDFQUEUE Queue, PFN_WDF_IO_QUEUE_STATE PurgeComplete,
                                  WDFCONTEXT Context);
WDFAPI void NTAPI WdfIoQueuePurgeSynchronously(WDFQUEUE Queue);
/* On success the driver owns the request and must complete, forward or requeue it. An empty queue
   gives STATUS_NO_MORE_ENTRIES. */
WDFAPI NTSTATUS NTAPI WdfIoQueueRetrieveNextRequest(WDFQUEUE Queue, WDFREQUEST* OutRequest);
WDFAPI NTSTATUS NTAPI WdfDeviceConfigureRequestDispatching(WDFDEVICE Device, WDFQUEUE Queue,
                                                           ULONG RequestType);

VELM_EXTERN_C_END
