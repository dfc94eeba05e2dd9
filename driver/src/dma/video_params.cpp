/*
 * Replays the settings kept in SavedVideoParams to the card through the Velm_Set calls: row 0
 * supplies the video side and the mode byte of row 1 the audio side.
 */
#include "dma.h"

#include "registers.h"
#include "sdi/sdi.h"

void Velm_WriteVideoParams(PVELM_DEVICE_CONTEXT ctx, BOOLEAN withIoproc) {
    const UCHAR* saved = ctx->SavedVideoParams[0];
    Velm_SetVideoMode(ctx, 0, saved[VELM_SAVED_VIDEO_MODE]);
    Velm_SetVideoFormat(ctx, 0, saved[VELM_SAVED_VIDEO_FORMAT]);
    Velm_SetDmaFormat(ctx, 0, saved[VELM_SAVED_DMA_FORMAT]);
    Velm_SetChipReset(ctx, 0, saved[VELM_SAVED_CHIP_RESET]);
    Velm_SetDvbAsi(ctx, 0, saved[VELM_SAVED_DVB_ASI]);
    // The caller decides whether the saved IOPROC value is replayed; with FALSE this routine
    // leaves that setting alone.
    if (withIoproc)
        Velm_SetIoprocEn(ctx, 0, saved[VELM_SAVED_IOPROC]);
    Velm_SetStandby(ctx, 0, saved[VELM_SAVED_STANDBY]);
    Velm_SetSwEn(ctx, 0, saved[VELM_SAVED_SW_EN]);
    Velm_SetTim861(ctx, 0, saved[VELM_SAVED_TIM_861]);
}

void Velm_WriteAudioParams(PVELM_DEVICE_CONTEXT ctx) {
    // Any non-zero format means 16-bit samples, for the block size as for the card.
    ULONG mode = ctx->SavedVideoParams[1][VELM_SAVED_VIDEO_MODE] != 0;
    // The comparison reduces the saved byte to 0 or 1, so a saved 3 gives mode 1.
    Velm_SetAudioMode(ctx, 1, mode);
    VelmAudio_SetMode(ctx, mode);
}
