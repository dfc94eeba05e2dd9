// Prepare: the frame size of the channel's format, the pointer-list layout and the video or
// audio parameters written to the card.
#include "dma.h"
#include "dma_frames.h"
#include "log/log.h"
#include "registers.h"
#include "sdi/sdi.h"

namespace {

constexpr ULONG64 kAudioBytes24 = 12000; // 2,000 stereo samples of 24 bits
constexpr ULONG64 kAudioBytes16 = 8000;

// Bytes of one video transfer: w pixels, `lines` lines, by pixel format (0 when unknown).
ULONG64 video_bytes(ULONG64 w, ULONG64 lines, UCHAR format) {
    switch (format) {
    case VELM_VIDEO_MODE_0: // three pixels per 8-byte word
        return (w + 2) / 3 * 8 * lines;
    case VELM_VIDEO_MODE_1:
        return w * 2 * lines;
    case VELM_VIDEO_MODE_2:
        return w * 3 * lines;
    default:
        return 0;
    }
}

ULONG64 frame_bytes(PVELM_DEVICE_CONTEXT ctx, unsigned c, const VELMCTL_PREPARE_REQUEST& in,
                    ULONG* w, ULONG* h) {
    if (c != 0)
        return in.PixelFormat == 0 ? kAudioBytes24 : kAudioBytes16;
    *w = (ULONG)Velm_ReadRegField(ctx, 0, REG_STAT_NUM_PIXELS, VELM_STAT_COUNT_FIRST,
                                  VELM_STAT_COUNT_LAST);
    *h = (ULONG)Velm_ReadRegField(ctx, 0, REG_STAT_NUM_LINES, VELM_STAT_COUNT_FIRST,
                                  VELM_STAT_COUNT_LAST);
    ULONG lines = in.DmaFormat ? *h / 2 : *h;
    return video_bytes(*w, lines, in.PixelFormat);
}

// For the log only: the request's error words stay as they are.
int sdi_mode(PVELM_DEVICE_CONTEXT ctx) {
    USHORT value;
    if (!TalKM_LogActive() || !VelmI2C_ReadQuiet(ctx, SDI_RX_REG_MODE, &value))
        return -1;
    return (int)velm_field_get(value, SDI_RX_MODE_FIRST, SDI_RX_MODE_LAST);
}

// The channel is left unprepared: nothing may be registered or snapped at an earlier size.
NTSTATUS invalid_parameters(PVELM_DEVICE_CONTEXT ctx, unsigned c) {
    TalKM_LogOutput(LOG_ERR, "Invalid SDI parameters\r\n");
    ctx->Dma[c].FrameSize = 0;
    ctx->Dma[c].PtrqCount = 0;
    ctx->DmaError[c] = VELM_DMA_ERROR_SDI_PARAMETERS;
    return STATUS_INTERNAL_ERROR;
}

} // namespace

NTSTATUS VelmDMA_Prepare(PVELM_DEVICE_CONTEXT ctx, const VELMCTL_PREPARE_REQUEST* in,
                         PULONG frameSize) {
    unsigned c = velm_channel_of(in->Header.Chnl);
    VELM_DMA_CHANNEL* ch = &ctx->Dma[c];
    if (c != 0 && !ctx->SecondWindow)
        return invalid_parameters(ctx, c);
    ULONG w = 0, h = 0;
    ULONG64 pages =
        (frame_bytes(ctx, c, *in, &w, &h) + VELM_DMA_PAGE_SIZE - 1) / VELM_DMA_PAGE_SIZE;
    // A pointer list holds fewer than VELM_PTRQ_MAX_PAGES pages.
    if (pages == 0 || pages >= VELM_PTRQ_MAX_PAGES)
        return invalid_parameters(ctx, c);
    ch->FrameSize = (ULONG)(pages * VELM_DMA_PAGE_SIZE);
    ch->PtrqCount =
        (ULONG)((pages + VELM_PTRQ_ROUNDING - 1) / VELM_PTRQ_ROUNDING * VELM_PTRQ_ROUNDING);
    UCHAR* saved = ctx->SavedVideoParams[c];
    RtlCopyMemory(saved, &in->PixelFormat, VELM_SAVED_VIDEO_PARAMS);
    saved[VELM_SAVED_IOPROC] = 1;
    ch->MdlCount = 0;
    ch->BuffCount = 0;
    VelmDMA_FillWithSkipPage(ch);
    if (c == 0)
        Velm_WriteVideoParams(ctx, FALSE);
    else
        Velm_WriteAudioParams(ctx);
    ctx->DmaError[c] = 0;
    *frameSize = ch->FrameSize;
    TalKM_LogOutput(LOG_DMA,
                    "chnl=%i, frameSize=0x%08X, ptrqCount=0x%08X, size=%ix%i, sdi_mode=%i\r\n",
                    (int)c, ch->FrameSize, ch->PtrqCount, (int)w, (int)h, sdi_mode(ctx));
    return STATUS_SUCCESS;
}
