// Completing requests the way every handler of the driver does: logged, exactly once.
#pragma once

#include "device_context.h"

void Velm_CompleteRequest(WDFREQUEST request, NTSTATUS status, ULONG_PTR information);
// Writes Result into the buffered answer and completes the request, with the answer's size on
// success. Returns the status.
NTSTATUS Velm_CompleteWithResult(WDFREQUEST request, PVOID out, ULONG result, NTSTATUS status,
                                 size_t size);
// Completes a request marked cancelable: withdraws the mark first, and leaves a request whose
// cancel is already under way to its cancel routine. FALSE when it was left.
BOOLEAN Velm_CompleteCancelable(WDFREQUEST request, NTSTATUS status, ULONG_PTR information);
// Marks a request cancelable; one that is already cancelled goes to its cancel routine at once.
void Velm_MarkCancelable(WDFREQUEST request, PFN_WDF_REQUEST_CANCEL cancel);
// Retrieves the input buffer (inMin 0: not retrieved) and the output buffer (outMin 0: not
// retrieved) with their minimum sizes; a shorter buffer fails with the framework's status.
NTSTATUS GetIoCtlBuffers(WDFREQUEST request, size_t inMin, size_t outMin, PVOID* in, PVOID* out);
// The same at the minimum sizes the protocol's table gives the request's code.
NTSTATUS Velm_GetRequestBuffers(WDFREQUEST request, ULONG code, PVOID* in, PVOID* out);
