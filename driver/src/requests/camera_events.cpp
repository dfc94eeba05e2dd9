/*
 * Keeps the events that are signalled when a channel's SDI lock changes. A reference to the event
 * is first taken on the request, then moved by VelmCamEvents_Register into a slot of
 * ctx->CameraEvents, and dropped when the slot is released. At each moment one holder owns the
 * reference, and clearing the old pointer is what keeps it from being dropped twice. No lock is
 * taken here, so callers must keep slot changes and signalling apart.
 */
#include "requests.h"

#include "log/log.h"

namespace {

void release_slot(VELM_CAMERA_EVENT* slot) {
    if (slot->Event)
        ObDereferenceObject(slot->Event);
    *slot = {};
}

// Searching for key 0 finds the first free slot, so a registering key must not be 0.
VELM_CAMERA_EVENT* find_slot(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG key) {
    for (auto& slot : ctx->CameraEvents[channel])
        if (slot.Key == key)
            return &slot;
    return NULL;
}

// A request the framework ends without the driver still gives its reference back.
void NTAPI release_on_cleanup(WDFOBJECT request) {
    VelmCamEvents_ReleaseRequestReference((WDFREQUEST)request);
}

} // namespace

NTSTATUS VelmCamEvents_ReferenceForRequest(WDFREQUEST request) {
    WDF_REQUEST_PARAMETERS params;
    WDF_REQUEST_PARAMETERS_INIT(&params);
    WdfRequestGetParameters(request, &params);
    // Other requests pass with success and get no reference context, which is why the release and
    // register functions test `ref` for NULL.
    if (params.Type != WdfRequestTypeDeviceControl ||
        params.Parameters.DeviceIoControl.IoControlCode != VELMCTL_SET_CAMERA_EVENT)
        return STATUS_SUCCESS;
    VELMCTL_EVENT_REQUEST* in = NULL;
    if (!NT_SUCCESS(WdfRequestRetrieveInputBuffer(request, sizeof(*in), (PVOID*)&in, NULL)))
        return STATUS_SUCCESS; // the dispatcher refuses the short buffer
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, VELM_EVENT_REFERENCE);
    // May run after a normal completion has already released the reference; the cleared Event
    // pointer makes the second release do nothing.
    attributes.EvtCleanupCallback = release_on_cleanup;
    PVELM_EVENT_REFERENCE ref = NULL;
    NTSTATUS status = WdfObjectAllocateContext((WDFOBJECT)request, &attributes, (PVOID*)&ref);
    if (!NT_SUCCESS(status))
        return status;
    ref->RawHandle = in->Event;
    PVOID object = NULL;
    // The requestor's mode makes a user handle subject to access checks, and the object type
    // rejects handles to anything but an event. EVENT_MODIFY_STATE is the right needed to set it.
    ref->Status = ObReferenceObjectByHandle((HANDLE)(ULONG_PTR)in->Event, EVENT_MODIFY_STATE,
                                            *ExEventObjectType, WdfRequestGetRequestorMode(request),
                                            &object, NULL);
    // A bad handle does not fail the request here; the status is kept for VelmCamEvents_Register
    // to return.
    ref->Event = NT_SUCCESS(ref->Status) ? static_cast<PKEVENT>(object) : NULL;
    return STATUS_SUCCESS;
}

void VelmCamEvents_ReleaseRequestReference(WDFREQUEST request) {
    PVELM_EVENT_REFERENCE ref = VelmGetEventReference((WDFOBJECT)request);
    if (ref && ref->Event) {
        ObDereferenceObject(ref->Event);
        ref->Event = NULL;
    }
}

NTSTATUS VelmCamEvents_Register(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG key,
                                WDFREQUEST request) {
    PVELM_EVENT_REFERENCE ref = VelmGetEventReference((WDFOBJECT)request);
    // The key's old registration goes first, so a key can register again when the other slots are
    // full. It is also gone if the new handle turns out to be bad.
    if (VELM_CAMERA_EVENT* old = find_slot(ctx, channel, key))
        release_slot(old);
    if (!ref || !ref->Event)
        return ref ? ref->Status : STATUS_INVALID_HANDLE;
    VELM_CAMERA_EVENT* slot = find_slot(ctx, channel, 0);
    if (!slot) {
        // The completion calls this again and then finds no event to drop.
        VelmCamEvents_ReleaseRequestReference(request);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    *slot = {key, ref->Event, ref->RawHandle};
    ref->Event = NULL; // the registration holds the reference now
    return STATUS_SUCCESS;
}

void VelmCamEvents_Signal(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    for (auto& slot : ctx->CameraEvents[channel]) {
        if (!slot.Event)
            continue;
        KeSetEvent(slot.Event, IO_NO_INCREMENT, FALSE);
        TalKM_LogOutput(LOG_INF, "SDI Lock Changed Event was set, chnl=%i\r\n", (int)channel);
    }
}

// Registering replaces the key's old slot, so a key has at most one per channel and a single
// search for each channel is enough.
void VelmCamEvents_ReleaseKey(PVELM_DEVICE_CONTEXT ctx, ULONG key) {
    if (key == 0)
        return;
    for (unsigned c = 0; c < VELM_CHANNELS; ++c)
        if (VELM_CAMERA_EVENT* slot = find_slot(ctx, c, key))
            release_slot(slot);
}

void VelmCamEvents_ReleaseAll(PVELM_DEVICE_CONTEXT ctx) {
    for (auto& channel : ctx->CameraEvents)
        for (auto& slot : channel)
            if (slot.Key)
                release_slot(&slot);
}
