// D0 entry restores what the card loses when it is powered down; the queues' stop callback
// suspends running grabs before the card leaves D0 and the resume callback restarts them.
#include "device.h"

#include "dma/dma.h"
#include "log/log.h"
#include "registers.h"
#include "sdi/sdi.h"
#include "uart/uart.h"

namespace {

void restore_video_channel(PVELM_DEVICE_CONTEXT ctx) {
    ctx->SavedVideoParams[0][VELM_SAVED_IOPROC] = 1;
    Velm_SetIoprocEn(ctx, 0, 1);
    if (ctx->DmaState[0] != VELM_DMA_SUSPENDED)
        return;
    Velm_WriteVideoParams(ctx, TRUE);
    VELM_LUT lut;
    RtlCopyMemory(lut.Entry, ctx->Lut[0], sizeof(lut.Entry));
    VelmCSC_LUT_Set(ctx, 0, &lut);
    Velm_SetEnableLut(ctx, 0, ctx->LutEnable[0] != 0);
}

void restore_audio_channel(PVELM_DEVICE_CONTEXT ctx) {
    if (!ctx->SecondWindow)
        return;
    VelmI2C_Write(ctx, 0, SDI_RX_REG_AUDIO_CONFIG, SDI_RX_AUDIO_CONFIG_INIT);
    if (ctx->DmaState[1] != VELM_DMA_SUSPENDED)
        return;
    Velm_WriteAudioParams(ctx);
}

} // namespace

NTSTATUS VelmEvtDeviceD0Entry(WDFDEVICE device, WDF_POWER_DEVICE_STATE) {
    VELM_LOG_SCOPE(LOG_INF);
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(device);
    for (auto& ch : ctx->Dma)
        ch.CounterEpoch = ch.CounterEpoch + 1; // the card counts frames from 0 again
    if (ctx->UartPresent)
        VelmUART_RestoreDivisor(ctx);
    restore_video_channel(ctx);
    restore_audio_channel(ctx);
    return STATUS_SUCCESS;
}

NTSTATUS VelmEvtDeviceD0Exit(WDFDEVICE, WDF_POWER_DEVICE_STATE target) {
    TalKM_LogOutput(LOG_INF, "VelmEvtDeviceD0Exit: target state %i\r\n", (int)target);
    return STATUS_SUCCESS;
}

void VelmEvtDeviceSurpriseRemoval(WDFDEVICE) {
    TalKM_LogOutput(LOG_WRN, "VelmEvtDeviceSurpriseRemoval\r\n");
}

void VelmMAIN_EvtIoStop(WDFQUEUE queue, WDFREQUEST request, ULONG action) {
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfIoQueueGetDevice(queue));
    if (!VelmUART_CancelHeldRequest(ctx, request)) // a held UART request is cancelled instead
        WdfRequestStopAcknowledge(request, FALSE);
    for (unsigned c = 0; c < Velm_ChannelCount(ctx); ++c) {
        if (action & WdfRequestStopActionSuspend) {
            // A channel paused for want of a signal is suspended as well: the lock change that
            // would resume it may come while the card is off.
            if (ctx->DmaState[c] == VELM_DMA_GRABBING)
                VelmDMA_PauseGrabbing(ctx, c);
            if (ctx->DmaState[c] == VELM_DMA_PAUSED)
                ctx->DmaState[c] = VELM_DMA_SUSPENDED;
        }
        if (action & WdfRequestStopActionPurge)
            VelmDMA_StopGrabbing(ctx, c);
    }
}

void VelmMAIN_EvtIoResume(WDFQUEUE queue, WDFREQUEST) {
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(WdfIoQueueGetDevice(queue));
    for (unsigned c = 0; c < Velm_ChannelCount(ctx); ++c) {
        if (ctx->DmaState[c] != VELM_DMA_SUSPENDED)
            continue;
        if (VelmSDI_CameraConnected(ctx, c))
            VelmDMA_ResumeGrabbing(ctx, c);
        else
            ctx->DmaState[c] = VELM_DMA_PAUSED; // the lock-change DPC resumes it
    }
}
