// The step every request takes on the caller's thread: a camera-event request's handle is
// referenced here, in the caller's process, before the request is queued for the dispatcher.
#include "requests.h"
#include "request_completion.h"

void VelmEvtIoInCallerContext(WDFDEVICE device, WDFREQUEST request) {
    NTSTATUS status = VelmCamEvents_ReferenceForRequest(request);
    if (NT_SUCCESS(status))
        status = WdfDeviceEnqueueRequest(device, request);
    if (!NT_SUCCESS(status))
        Velm_CompleteRequest(request, status, 0);
}
