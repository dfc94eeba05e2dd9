// Camera events: the clients' events for SDI lock changes, one registration per key and channel.
#pragma once

#include "device_context.h"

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
