// The parameters a prepare request carries (bytes 5-13), as each channel keeps them, and their
// writing to the card: at the prepare and again at power-up.
#pragma once

#include "device_context.h"

enum VELM_SAVED_PARAM {
    VELM_SAVED_VIDEO_MODE = 0, // audio channel: the sample format
    VELM_SAVED_VIDEO_FORMAT = 1,
    VELM_SAVED_DMA_FORMAT = 2,
    VELM_SAVED_CHIP_RESET = 3,
    VELM_SAVED_DVB_ASI = 4,
    VELM_SAVED_TIM_861 = 5,
    VELM_SAVED_SW_EN = 6,
    VELM_SAVED_IOPROC = VELM_SAVED_IOPROC_EN,
    VELM_SAVED_STANDBY = 8,
};

// Channel 0's fields of REG_VIDEO_PARAMS and REG_SDI_DISCRETES; "IOPROC_en" only when asked.
void Velm_WriteVideoParams(PVELM_DEVICE_CONTEXT ctx, BOOLEAN withIoproc);
// Channel 1's "Audio_mode" and the receiver's sample size.
void Velm_WriteAudioParams(PVELM_DEVICE_CONTEXT ctx);
