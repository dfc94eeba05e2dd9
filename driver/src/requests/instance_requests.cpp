// The instance and access requests: keys, the open-card request, the access mask, the error
// words and camera events.
#include "access_mask.h"
#include "requests.h"
#include "log/log.h"
#include "request_completion.h"
#include "handlers.h"

VELM_OUTCOME Velm_GetHandle(VELM_REQUEST& r) {
    // Room is checked before a key is drawn, because Velm_BindKey would drop the key without a
    // word and the client would hold one that fails every owner check.
    if (!Velm_HandleHasRoom(r.Request))
        return Velm_Complete(STATUS_INSUFFICIENT_RESOURCES, 0);
    ULONG key = Velm_NewInstanceKey();
    Velm_BindKey(r.Request, key);
    auto* answer = static_cast<VELM_ANSWER_U32*>(r.Out);
    answer->Result = 0;
    answer->Value = key;
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_OpenCard(VELM_REQUEST& r) {
    VELM_OUTCOME refusal;
    if (!Velm_CheckOwner(r, 0, &refusal))
        return refusal;
    TalKM_LogOutput(LOG_INF, "VELMCTL_OPEN_CARD request is pending, handle=0x%08X\r\n",
                    r.Header->Handle);
    // The request stays pending while the client keeps the card open. Its cancellation may run at
    // once on another thread and complete it, so nothing may touch the request after this call.
    Velm_MarkCancelable(r.Request, VelmEvtCloseCard);
    return Velm_Pending();
}

// Cancel routine of the pending open-card request, and so the point where a key gives up its
// access flags and camera events. The dispatcher's VELM_REQUEST is long gone by then, so the
// context and buffers are fetched again from the request itself.
void VelmEvtCloseCard(WDFREQUEST request) {
    PVELM_DEVICE_CONTEXT ctx =
        Velm_DeviceContext(WdfIoQueueGetDevice(WdfRequestGetIoQueue(request)));
    VELMCTL_HEADER* in = NULL;
    VELM_ANSWER* out = NULL;
    if (NT_SUCCESS(Velm_GetRequestBuffers(request, VELMCTL_OPEN_CARD, (PVOID*)&in, (PVOID*)&out))) {
        ULONG key = in->Handle; // the answer overwrites the header
        Velm_ReleaseKeyFlags(ctx, key);
        out->Result = 0;
        VelmCamEvents_ReleaseKey(ctx, key);
    }
    // Reached even when the buffers could not be fetched, since a cancelled request still has to
    // be completed.
    Velm_CompleteRequest(request, STATUS_CANCELLED, 0);
}

VELM_OUTCOME Velm_GetAccessMask(VELM_REQUEST& r) {
    r.Ctx->MainError[r.Channel] = 0;
    auto* answer = static_cast<VELM_ANSWER_U32*>(r.Out);
    answer->Result = 0;
    // There is no owner check here: the mask is looked up for whatever key the header names.
    answer->Value = Velm_MaskOfKey(r.Ctx, r.Header->Handle);
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_SetAccessMaskRequest(VELM_REQUEST& r) {
    VELM_OUTCOME refusal;
    // Flag 0 asks only that the key was obtained on this handle, as the key may not own a flag
    // yet.
    if (!Velm_CheckOwner(r, 0, &refusal))
        return refusal;
    ULONG mask = static_cast<const VELMCTL_MASK_REQUEST*>(r.In)->Mask;
    NTSTATUS status = Velm_SetAccessMask(r.Ctx, r.Channel, r.Header->Handle, mask);
    Velm_SetResult(r, r.Ctx->MainError[r.Channel]);
    return Velm_Complete(status, NT_SUCCESS(status) ? sizeof(VELM_ANSWER) : 0);
}

VELM_OUTCOME Velm_GetLastError(VELM_REQUEST& r) {
    auto* answer = static_cast<VELM_ANSWER_LAST_ERRORS*>(r.Out);
    const VELM_DEVICE_CONTEXT* ctx = r.Ctx;
    // Reading does not clear the stored error words.
    answer->Result = 0;
    answer->Errors.MainError[0] = ctx->MainError[0];
    answer->Errors.MainError[1] = ctx->MainError[1];
    answer->Errors.DmaError[0] = ctx->DmaError[0];
    answer->Errors.DmaError[1] = ctx->DmaError[1];
    // A shorter output buffer gets Result and the four main and DMA words, 5 x 4 = 20 bytes. The
    // UART words would lie beyond what was checked, so they are written only when the whole answer
    // fits.
    if (r.OutLength < sizeof(*answer))
        return Velm_Complete(STATUS_SUCCESS, 20);
    answer->Errors.UartError[0] = ctx->UartError[0];
    answer->Errors.UartError[1] = ctx->UartError[1];
    return Velm_Complete(STATUS_SUCCESS, sizeof(*answer));
}

VELM_OUTCOME Velm_SetCameraEvent(VELM_REQUEST& r) {
    VELM_OUTCOME refusal;
    if (!Velm_CheckOwner(r, 0, &refusal))
        return refusal;
    NTSTATUS status = VelmCamEvents_Register(r.Ctx, r.Channel, r.Header->Handle, r.Request);
    // Whatever the reason for the failure, the client sees this one error word; the exact status
    // goes into the completion.
    ULONG error = NT_SUCCESS(status) ? 0 : VELM_ERROR_EVENT_REFERENCE;
    r.Ctx->MainError[r.Channel] = error;
    Velm_SetResult(r, error);
    return Velm_Complete(status, NT_SUCCESS(status) ? sizeof(VELM_ANSWER) : 0);
}
