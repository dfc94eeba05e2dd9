// The SDI receiver on this card: receiver registers, converter and statistics are not reached,
// so their requests are refused; a lock change signals the clients' camera events.
#include "sdi_receiver.h"

#include "camera_events.h"
#include "isr.h"
#include "kernel_log.h"
#include "request_completion.h"

void VelmI2C_EvtDeviceControl(WDFQUEUE, WDFREQUEST request, size_t, size_t, ULONG) {
    Velm_CompleteRequest(request, STATUS_NOT_SUPPORTED, 0);
}

BOOLEAN VelmI2C_Write(PVELM_DEVICE_CONTEXT, unsigned, USHORT, USHORT) {
    return FALSE;
}

BOOLEAN VelmAudio_SetMode(PVELM_DEVICE_CONTEXT, ULONG) {
    return FALSE;
}

NTSTATUS VelmCSC_Set(PVELM_DEVICE_CONTEXT, unsigned, const VELM_CSC_BLOCK*) {
    return STATUS_NOT_SUPPORTED;
}

NTSTATUS VelmCSC_Get(PVELM_DEVICE_CONTEXT, unsigned, VELM_CSC_BLOCK*) {
    return STATUS_NOT_SUPPORTED;
}

NTSTATUS VelmCSC_LUT_Set(PVELM_DEVICE_CONTEXT, unsigned, const VELM_LUT*) {
    return STATUS_NOT_SUPPORTED;
}

NTSTATUS VelmSTAT_GetStatistics(PVELM_DEVICE_CONTEXT, const VELMCTL_HEADER*, PVOID) {
    return STATUS_NOT_SUPPORTED;
}

void VelmSDI_DoDPC(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    LONG flags = ctx->DpcFlags & (VELM_DPC_SDI_OFF(channel) | VELM_DPC_SDI_ON(channel));
    if (!flags)
        return;
    Velm_ClearDPCFlag(ctx, flags);
    VelmCamEvents_Signal(ctx, channel);
}
