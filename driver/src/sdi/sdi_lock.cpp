// The input's presence and the reaction to it locking or unlocking: the clients' camera events,
// pausing and resuming a running grab, and the receiver's format once the input is back.
#include "requests/requests.h"
#include "dma/dma.h"
#include "device_context.h"
#include "log/log.h"
#include "parameters.h"
#include "registers.h"
#include "sdi.h"

namespace {

constexpr ULONG kSettleMicroseconds = 100000;

// The receiver's interlace flag goes to "Video format"; its output bits follow 0x022 bit 14.
void apply_format(PVELM_DEVICE_CONTEXT ctx) {
    USHORT format;
    if (!VelmI2C_Read(ctx, 0, SDI_RX_REG_FORMAT, &format)) {
        TalKM_LogOutput(LOG_ERR, "VelmI2C_Read 22 failed - VideoFormat wasn't set\r\n");
        return;
    }
    ULONG interlaced = (format >> SDI_RX_FORMAT_INTERLACED) & 1;
    Velm_SetVideoFormat(ctx, 0, interlaced);
    USHORT output;
    if (!VelmI2C_Read(ctx, 0, SDI_RX_REG_OUTPUT, &output)) {
        TalKM_LogOutput(LOG_ERR, "VelmI2C_Read 26 failed\r\n");
    } else {
        BOOLEAN alternative = (format >> SDI_RX_FORMAT_ALT_SET) & 1;
        output = (USHORT)(alternative ? output | SDI_RX_OUTPUT_BITS : output & ~SDI_RX_OUTPUT_BITS);
        if (!VelmI2C_Write(ctx, 0, SDI_RX_REG_OUTPUT, output))
            TalKM_LogOutput(LOG_ERR, "VelmI2C_Write 26 failed\r\n");
    }
    TalKM_LogOutput(LOG_SDI, "VideoFormat: %i, SD=&i\r\n", (int)interlaced);
}

void lost(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    VelmCamEvents_Signal(ctx, c);
    if (ctx->DmaState[c] != VELM_DMA_GRABBING)
        return;
    TalKM_LogOutput(LOG_SDI, "DMA was started - paused it\r\n");
    NTSTATUS status = VelmDMA_PauseGrabbing(ctx, c);
    if (!NT_SUCCESS(status))
        TalKM_LogOutput(LOG_ERR, "VelmDMA_PauseGrabbing failed, status=0x%08X\r\n", (ULONG)status);
}

void found(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    VelmCamEvents_Signal(ctx, c);
    if (ctx->DmaState[c] != VELM_DMA_PAUSED)
        return;
    TalKM_LogOutput(LOG_SDI, "DMA was paused - resume it\r\n");
    NTSTATUS status = VelmDMA_ResumeGrabbing(ctx, c);
    if (!NT_SUCCESS(status))
        TalKM_LogOutput(LOG_ERR, "VelmDMA_ResumeGrabbing failed, status=0x%08X\r\n", (ULONG)status);
}

} // namespace

BOOLEAN VelmSDI_CameraConnected(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    if (g_Options.IgnoreSDI_RTS[0]) {
        TalKM_LogOutput(LOG_SDI, "g_Options.IgnoreSDI_RTS[%i]) == TRUE\r\n", (int)channel);
        return TRUE;
    }
    return (BOOLEAN)Velm_ReadRegField(ctx, 0, REG_IRQ_STATUS, VELM_IRQ_SDI_LOCKED_RT,
                                      VELM_IRQ_SDI_LOCKED_RT);
}

// Loss and return seen in one pass pause and then resume, so that capture, switched off by the
// interrupt routine, is on again while the channel counts as grabbing. Only channel 0 has the
// lock-change interrupt: its changes stand for the audio channel too.
void VelmSDI_DoDPC(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    VELM_LOG_SCOPE(LOG_SDI);
    LONG flags = ReadAcquire(&ctx->DpcFlags);
    BOOLEAN connected = (flags & VELM_DPC_SDI_ON(channel)) != 0;
    unsigned last = channel == 0 ? Velm_ChannelCount(ctx) : channel + 1;
    if (flags & VELM_DPC_SDI_OFF(channel)) {
        Velm_ClearDPCFlag(ctx, VELM_DPC_SDI_OFF(channel));
        for (unsigned c = channel; c < last; ++c)
            lost(ctx, c);
    }
    if (connected) {
        Velm_ClearDPCFlag(ctx, VELM_DPC_SDI_ON(channel));
        for (unsigned c = channel; c < last; ++c)
            found(ctx, c);
    }
    KeStallExecutionProcessor(kSettleMicroseconds);
    if (connected)
        apply_format(ctx);
}
