/*
 * Completes requests and fetches their buffers. The completion helpers end in
 * Velm_CompleteRequest, which logs, drops a camera-event reference the request may still hold and
 * hands the request back to the framework. After that the caller no longer owns the request.
 * Cancelable requests are marked and completed through a pair of functions that settle whether the
 * handler or the cancel routine finishes them.
 */
#include "request_completion.h"

#include "requests/requests.h"
#include "log/log.h"

void Velm_CompleteRequest(WDFREQUEST request, NTSTATUS status, ULONG_PTR information) {
    TalKM_LogOutput(LOG_INF,
                    "WdfRequestCompleteWithInformation, Request=0x%08X, status=0x%08X, len=%i\r\n",
                    (ULONG)(ULONG_PTR)request, (ULONG)status, (int)information);
    // Must come before the completion: the reference is kept in the request's context, which may
    // be gone afterwards.
    VelmCamEvents_ReleaseRequestReference(request);
    WdfRequestCompleteWithInformation(request, status, information);
}

NTSTATUS Velm_CompleteWithResult(WDFREQUEST request, PVOID out, ULONG result, NTSTATUS status,
                                 size_t size) {
    // Result is stored on failure too, so `out` must be valid in either case; a failed request
    // then reports 0 bytes.
    static_cast<VELM_ANSWER*>(out)->Result = result;
    Velm_CompleteRequest(request, status, NT_SUCCESS(status) ? size : 0);
    return status;
}

BOOLEAN Velm_CompleteCancelable(WDFREQUEST request, NTSTATUS status, ULONG_PTR information) {
    // STATUS_CANCELLED means the cancel routine will complete the request; completing it here as
    // well would be a double completion.
    if (WdfRequestUnmarkCancelable(request) == STATUS_CANCELLED) {
        TalKM_LogOutput(LOG_INF, "Request 0x%08X is being cancelled\r\n",
                        (ULONG)(ULONG_PTR)request);
        return FALSE;
    }
    Velm_CompleteRequest(request, status, information);
    return TRUE;
}

void Velm_MarkCancelable(WDFREQUEST request, PFN_WDF_REQUEST_CANCEL cancel) {
    // In this case the framework does not call the routine itself. It runs here, before the
    // function returns, so the caller must not touch the request afterwards or hold a lock the
    // routine takes.
    if (WdfRequestMarkCancelableEx(request, cancel) == STATUS_CANCELLED)
        cancel(request);
}

NTSTATUS GetIoCtlBuffers(WDFREQUEST request, size_t inMin, size_t outMin, PVOID* in, PVOID* out) {
    // With a minimum of 0 the pointer is not written, so the caller must not rely on it unless it
    // set it beforehand.
    if (inMin) {
        NTSTATUS status = WdfRequestRetrieveInputBuffer(request, inMin, in, NULL);
        if (!NT_SUCCESS(status)) {
            TalKM_LogOutput(LOG_ERR, "GetIoCtlBuffers failed for IN buffer, status=0x%08X\r\n",
                            (ULONG)status);
            return status;
        }
    }
    if (outMin) {
        NTSTATUS status = WdfRequestRetrieveOutputBuffer(request, outMin, out, NULL);
        if (!NT_SUCCESS(status)) {
            TalKM_LogOutput(LOG_ERR, "GetIoCtlBuffers failed for OUT buffer, status=0x%08X\r\n",
                            (ULONG)status);
            return status;
        }
    }
    return STATUS_SUCCESS;
}

NTSTATUS Velm_GetRequestBuffers(WDFREQUEST request, ULONG code, PVOID* in, PVOID* out) {
    const VELM_IOCTL_INFO* info = velm_ioctl_info(code);
    // A code without a table entry is refused before either pointer is touched.
    if (!info)
        return STATUS_INVALID_DEVICE_REQUEST;
    return GetIoCtlBuffers(request, info->in_min, info->out_min, in, out);
}
