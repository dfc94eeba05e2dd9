/* Framework requests: buffers, parameters, completion, forwarding, cancellation. */
#pragma once

#include "wdfio.h"

/* Covers the life of a request once a queue has handed it to the driver. The driver reads its
   parameters, retrieves its buffers and then either completes it or passes it on to a queue; after
   either, it no longer owns the request. A request held for long can be marked cancelable, and
   must be unmarked before it is completed from normal code, so that the cancel routine and the
   driver do not both complete it. */
VELM_EXTERN_C_BEGIN

typedef enum _WDF_REQUEST_TYPE {
    /* The values are the IRP major function codes, so a major code can be used as a type without a
       lookup table. */
    WdfRequestTypeCreate = IRP_MJ_CREATE,
    WdfRequestTypeClose = IRP_MJ_CLOSE,
    WdfRequestTypeRead = IRP_MJ_READ,
    WdfRequestTypeWrite = IRP_MJ_WRITE,
    WdfRequestTypeDeviceControl = IRP_MJ_DEVICE_CONTROL,
    WdfRequestTypeDeviceControlInternal = IRP_MJ_INTERNAL_DEVICE_CONTROL,
    WdfRequestTypeCleanup = IRP_MJ_CLEANUP,
    WdfRequestTypeOther = 0xff,
} WDF_REQUEST_TYPE;

typedef struct _WDF_REQUEST_PARAMETERS {
    /* A USHORT here, while the queue, driver and interrupt configs use a ULONG. */
    USHORT Size;
    UCHAR MinorFunction;
    WDF_REQUEST_TYPE Type;
    /* Type decides which member is valid. The members overlap, so reading DeviceIoControl from a
       read request would reinterpret its length and offset. */
    union {
        struct {
            PVOID SecurityContext;
            ULONG Options;
            USHORT FileAttributes;
            USHORT ShareAccess;
            ULONG EaLength;
        } Create;
        struct {
            size_t Length;
            ULONG Key;
            LONGLONG DeviceOffset;
        } Read;
        struct {
            size_t Length;
            ULONG Key;
            LONGLONG DeviceOffset;
        } Write;
        struct {
            size_t OutputBufferLength;
            size_t InputBufferLength;
            ULONG IoControlCode;
            /* For METHOD_NEITHER codes this is the caller's raw pointer, neither checked nor
               mapped by the I/O manager. */
            PVOID Type3InputBuffer;
        } DeviceIoControl;
    } Parameters;
} WDF_REQUEST_PARAMETERS, *PWDF_REQUEST_PARAMETERS;

static inline void WDF_REQUEST_PARAMETERS_INIT(PWDF_REQUEST_PARAMETERS Parameters) {
    memset(Parameters, 0, sizeof(*Parameters));
    Parameters->Size = sizeof(WDF_REQUEST_PARAMETERS);
}

typedef void(NTAPI EVT_WDF_REQUEST_CANCEL)(WDFREQUEST Request);
/* Once this routine is called, it has the duty of completing the request, usually with
   STATUS_CANCELLED. */
typedef EVT_WDF_REQUEST_CANCEL* PFN_WDF_REQUEST_CANCEL;

/* The handle must not be used after this call, so read anything still needed from the request
   first. */
WDFAPI void NTAPI WdfRequestComplete(WDFREQUEST Request, NTSTATUS Status);
/* For reads and writes, Information is the number of bytes transferred: a 512-byte read that got
   100 bytes reports 100. */
WDFAPI void NTAPI WdfRequestCompleteWithInformation(WDFREQUEST Request, NTSTATUS Status,
                                                    ULONG_PTR Information);
WDFAPI void NTAPI WdfRequestCompleteWithPriorityBoost(WDFREQUEST Request, NTSTATUS Status,
                                                      CCHAR PriorityBoost);
/* Stores the value for a later WdfRequestComplete, which takes no Information argument. */
WDFAPI void NTAPI WdfRequestSetInformation(WDFREQUEST Request, ULONG_PTR Information);
WDFAPI ULONG_PTR NTAPI WdfRequestGetInformation(WDFREQUEST Request);
WDFAPI NTSTATUS NTAPI WdfRequestGetStatus(WDFREQUEST Request);
WDFAPI void NTAPI WdfRequestGetParameters(WDFREQUEST Request, PWDF_REQUEST_PARAMETERS Parameters);
WDFAPI KPROCESSOR_MODE NTAPI WdfRequestGetRequestorMode(WDFREQUEST Request);
/* The request as an IRP with one stack location, for reading its parameters the WDM way. */
WDFAPI PIRP NTAPI WdfRequestWdmGetIrp(WDFREQUEST Request);
WDFAPI WDFFILEOBJECT NTAPI WdfRequestGetFileObject(WDFREQUEST Request);
WDFAPI WDFQUEUE NTAPI WdfRequestGetIoQueue(WDFREQUEST Request);

/* Too short for the minimum: STATUS_BUFFER_TOO_SMALL. */
WDFAPI NTSTATUS NTAPI WdfRequestRetrieveInputBuffer(WDFREQUEST Request,
                                                    size_t MinimumRequiredLength, PVOID* Buffer,
                                                    size_t* Length);
/* Length reports the whole buffer, not the minimum: asking for 16 bytes of a 64-byte buffer gives
   64. */
WDFAPI NTSTATUS NTAPI WdfRequestRetrieveOutputBuffer(WDFREQUEST Request, size_t MinimumRequiredSize,
                                                     PVOID* Buffer, size_t* Length);
WDFAPI NTSTATUS NTAPI WdfRequestRetrieveInputWdmMdl(WDFREQUEST Request, PMDL* Mdl);
WDFAPI NTSTATUS NTAPI WdfRequestRetrieveOutputWdmMdl(WDFREQUEST Request, PMDL* Mdl);
WDFAPI NTSTATUS NTAPI WdfRequestRetrieveInputMemory(WDFREQUEST Request, WDFMEMORY* Memory);
WDFAPI NTSTATUS NTAPI WdfRequestRetrieveOutputMemory(WDFREQUEST Request, WDFMEMORY* Memory);
/* The result is a user-mode address that has meaning only in the requesting process, so this
   belongs in a callback running in the caller's context, and the buffer must be probed and locked
   before use. */
WDFAPI NTSTATUS NTAPI WdfRequestRetrieveUnsafeUserInputBuffer(WDFREQUEST Request,
                                                              size_t MinimumRequiredLength,
                                                              PVOID* InputBuffer, size_t* Length);
WDFAPI NTSTATUS NTAPI WdfRequestRetrieveUnsafeUserOutputBuffer(WDFREQUEST Request,
                                                               size_t MinimumRequiredLength,
                                                               PVOID* OutputBuffer, size_t* Length);

/* On success the request belongs to the destination queue and must not be touched. On failure the
   driver still owns it and must complete it. */
WDFAPI NTSTATUS NTAPI WdfRequestForwardToIoQueue(WDFREQUEST Request, WDFQUEUE DestinationQueue);
/* Puts the request back at the head of the queue it came from, so it is the next one retrieved. */
WDFAPI NTSTATUS NTAPI WdfRequestRequeue(WDFREQUEST Request);
/* Answers the queue's stop callback. TRUE returns the request to its queue for later redelivery;
   FALSE leaves it with the driver. */
WDFAPI void NTAPI WdfRequestStopAcknowledge(WDFREQUEST Request, BOOLEAN Requeue);

/* A request already cancelled: the cancel routine runs at once (1.7 behaviour). */
WDFAPI void NTAPI WdfRequestMarkCancelable(WDFREQUEST Request,
                                           PFN_WDF_REQUEST_CANCEL EvtRequestCancel);
/* A request already cancelled: STATUS_CANCELLED, the routine is not called. */
WDFAPI NTSTATUS NTAPI WdfRequestMarkCancelableEx(WDFREQUEST Request,
                                                 PFN_WDF_REQUEST_CANCEL EvtRequestCancel);
/* STATUS_CANCELLED when a cancel is in progress: the cancel routine then completes it. */
WDFAPI NTSTATUS NTAPI WdfRequestUnmarkCancelable(WDFREQUEST Request);
/* Lets a driver poll for cancellation during long work on a request it has not marked cancelable. */
WDFAPI BOOLEAN NTAPI WdfRequestIsCanceled(WDFREQUEST Request);
/* For a request the driver has sent on to an I/O target; the driver must still wait for its
   completion. */
WDFAPI BOOLEAN NTAPI WdfRequestCancelSentRequest(WDFREQUEST Request);

VELM_EXTERN_C_END
