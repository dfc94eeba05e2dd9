// The main queue and the handles: the device-control dispatcher with the caller-context step in
// front of it, handle create and close, instance keys and camera events.
#pragma once

#include "device_context.h"

// ---- the main queue --------------------------------------------------------------------------
EVT_WDF_IO_QUEUE_IO_DEVICE_CONTROL VelmMAIN_EvtDeviceControl;
EVT_WDF_IO_QUEUE_IO_CANCELED_ON_QUEUE VelmMAIN_EvtIoCanceledOnQueue;
EVT_WDF_IO_QUEUE_IO_READ VelmMAIN_EvtIoRead;
EVT_WDF_IO_QUEUE_IO_WRITE VelmMAIN_IoWrite;
// Runs on the caller's thread before the request enters the serialised queue.
EVT_WDF_IO_IN_CALLER_CONTEXT VelmEvtIoInCallerContext;

// ---- handles ---------------------------------------------------------------------------------
// Board handles and COM-port handles (opened through the UART interface).
EVT_WDF_DEVICE_FILE_CREATE VelmMAIN_EvtDeviceFileCreate;
EVT_WDF_FILE_CLOSE VelmMAIN_EvtDeviceFileClose;

// ---- instance keys ---------------------------------------------------------------------------
// A driver-wide counter, each key bound to the handle that obtained it.
void Velm_StartKeyCounter(ULONG start);
// The next key; 0 and 0xFFFFFFFF are never handed out.
ULONG Velm_NewInstanceKey(void);

// Gives a handle its key table (every handle has one).
NTSTATUS Velm_InitHandleKeys(WDFFILEOBJECT file);
// FALSE when the handle's table is full.
BOOLEAN Velm_HandleHasRoom(WDFREQUEST request);
void Velm_BindKey(WDFREQUEST request, ULONG key);
// The key was obtained on the request's handle.
BOOLEAN Velm_KeyBound(WDFREQUEST request, ULONG key);
// One of the keys obtained on the request's handle is `owner` (non-zero).
BOOLEAN Velm_HandleOwns(WDFREQUEST request, ULONG owner);

// ---- camera events ---------------------------------------------------------------------------
// The clients' events for SDI lock changes, one registration per key and channel.

// The event a VELMCTL_SET_CAMERA_EVENT request carries, referenced in the caller's context
// before the request reaches the dispatcher.
typedef struct _VELM_EVENT_REFERENCE {
    NTSTATUS Status; // of the reference
    PKEVENT Event;   // referenced, or NULL
    ULONG64 RawHandle;
} VELM_EVENT_REFERENCE, *PVELM_EVENT_REFERENCE;

WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(VELM_EVENT_REFERENCE, VelmGetEventReference)

// In the caller's context: references the request's event handle (when it is a camera-event
// request) and keeps it with the request.
NTSTATUS VelmCamEvents_ReferenceForRequest(WDFREQUEST request);
// Drops a reference the request still carries; at its completion and again at its cleanup, for
// a request the framework ends itself.
void VelmCamEvents_ReleaseRequestReference(WDFREQUEST request);

// Replaces the key's registration for the channel with the request's event (none when the
// reference failed). Returns the reference's status.
NTSTATUS VelmCamEvents_Register(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG key,
                                WDFREQUEST request);
// Signals every event registered for the channel.
void VelmCamEvents_Signal(PVELM_DEVICE_CONTEXT ctx, unsigned channel);
// Releases the key's registrations on both channels.
void VelmCamEvents_ReleaseKey(PVELM_DEVICE_CONTEXT ctx, ULONG key);
void VelmCamEvents_ReleaseAll(PVELM_DEVICE_CONTEXT ctx);
