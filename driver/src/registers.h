// Register access to the card's windows: every access is logged under REG; a field write is a
// read-modify-write of the whole register followed by a full memory barrier.
#pragma once

#include "device_context.h"

// The fixed value of the bus write/read-back test.
constexpr ULONG64 VELM_TEST_PATTERN = 0x5AA5C33C0FF096E1ull;

// The window of a channel's per-channel registers: window 1 for channel 1 on a card with two
// windows, else window 0. Board-wide registers are reached through channel 0.
unsigned Velm_WindowOf(const VELM_DEVICE_CONTEXT* ctx, unsigned channel);

ULONG64 Velm_ReadReg(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset);
void Velm_WriteReg(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset, ULONG64 value);
// Bits first..last (0-63) of the register, shifted down to bit 0.
ULONG64 Velm_ReadRegField(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset, unsigned first,
                          unsigned last);
// Reads the register (logged as the read of a read-modify-write), replaces bits first..last with
// `value` and writes it back.
void Velm_WriteRegField(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset, unsigned first,
                        unsigned last, ULONG64 value);
// Reads the register and writes it back with `bits` OR-ed in (strobes).
void Velm_SetRegBits(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG offset, ULONG64 bits);

// ---- the fields the driver writes ------------------------------------------------------------
inline void Velm_WriteTestPattern(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    Velm_WriteRegField(ctx, channel, REG_TEST_PATTERN, 0, 63, VELM_TEST_PATTERN);
}
inline void Velm_SetCaptureEnable(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG value) {
    Velm_WriteRegField(ctx, channel, REG_CONTROL, VELM_CONTROL_CAPTURE_FIRST,
                       VELM_CONTROL_CAPTURE_LAST, value);
}
inline void Velm_SetVideoMode(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG value) {
    Velm_WriteRegField(ctx, channel, REG_VIDEO_PARAMS, VELM_VIDEO_MODE_FIRST, VELM_VIDEO_MODE_LAST,
                       value);
}
inline void Velm_SetVideoFormat(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG value) {
    Velm_WriteRegField(ctx, channel, REG_VIDEO_PARAMS, VELM_VIDEO_FORMAT, VELM_VIDEO_FORMAT,
                       value != 0);
}
inline void Velm_SetDmaFormat(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG value) {
    Velm_WriteRegField(ctx, channel, REG_VIDEO_PARAMS, VELM_DMA_FORMAT, VELM_DMA_FORMAT,
                       value != 0);
}
inline void Velm_SetEnableLut(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG value) {
    Velm_WriteRegField(ctx, channel, REG_VIDEO_PARAMS, VELM_ENABLE_LUT, VELM_ENABLE_LUT,
                       value != 0);
}
// One bit of REG_SDI_DISCRETES (VELM_SDI_CHIP_RESET ... VELM_SDI_AUDIO_MODE).
inline void Velm_SetSdiDiscrete(PVELM_DEVICE_CONTEXT ctx, unsigned channel, unsigned bit,
                                ULONG value) {
    Velm_WriteRegField(ctx, channel, REG_SDI_DISCRETES, bit, bit, value != 0);
}
inline void Velm_SetChipReset(PVELM_DEVICE_CONTEXT c, unsigned ch, ULONG v) {
    Velm_SetSdiDiscrete(c, ch, VELM_SDI_CHIP_RESET, v);
}
inline void Velm_SetDvbAsi(PVELM_DEVICE_CONTEXT c, unsigned ch, ULONG v) {
    Velm_SetSdiDiscrete(c, ch, VELM_SDI_DVB_ASI, v);
}
inline void Velm_SetTim861(PVELM_DEVICE_CONTEXT c, unsigned ch, ULONG v) {
    Velm_SetSdiDiscrete(c, ch, VELM_SDI_TIM_861, v);
}
inline void Velm_SetSwEn(PVELM_DEVICE_CONTEXT c, unsigned ch, ULONG v) {
    Velm_SetSdiDiscrete(c, ch, VELM_SDI_SW_EN, v);
}
inline void Velm_SetIoprocEn(PVELM_DEVICE_CONTEXT c, unsigned ch, ULONG v) {
    Velm_SetSdiDiscrete(c, ch, VELM_SDI_IOPROC_EN, v);
}
inline void Velm_SetStandby(PVELM_DEVICE_CONTEXT c, unsigned ch, ULONG v) {
    Velm_SetSdiDiscrete(c, ch, VELM_SDI_STANDBY, v);
}
inline void Velm_SetAudioMode(PVELM_DEVICE_CONTEXT c, unsigned ch, ULONG v) {
    Velm_SetSdiDiscrete(c, ch, VELM_SDI_AUDIO_MODE, v);
}
inline void Velm_WriteI2cCommand(PVELM_DEVICE_CONTEXT ctx, ULONG64 command) {
    Velm_WriteRegField(ctx, 0, REG_SDI_I2C, 0, 63, command);
}
// VELM_PTRQ1_RESET, VELM_PTRQ2_RESET, VELM_PTRQ1_LOAD or VELM_PTRQ2_LOAD.
inline void Velm_StrobePtrq(PVELM_DEVICE_CONTEXT ctx, unsigned channel, unsigned bit) {
    Velm_SetRegBits(ctx, channel, REG_PTRQ_CONTROL, velm_bit(bit));
}
inline void Velm_SetPtrqAddress(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG64 address) {
    Velm_WriteRegField(ctx, channel, REG_PTRQ_ADDRESS, 0, 63, address);
}
inline void Velm_SetPtrqSize(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG count) {
    Velm_WriteRegField(ctx, channel, REG_PTRQ_SIZE, VELM_PTRQ_SIZE_FIRST, VELM_PTRQ_SIZE_LAST,
                       count);
}
inline void Velm_SetIrqMask(PVELM_DEVICE_CONTEXT ctx, unsigned channel, ULONG64 mask) {
    Velm_WriteRegField(ctx, channel, REG_IRQ_MASK, 0, 63, mask);
}
