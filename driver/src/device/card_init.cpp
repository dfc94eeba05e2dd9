/*
 * Checks that the card answers on its register windows, then records what it is and where it sits.
 * Card_Init runs the channel test and then the second window's test, and the first failure ends
 * the bring-up, so the FPGA identity and slot are read only after both pass. The results stay in
 * the device context: lookup-table copies, saved video parameters, FPGA fields and slot text.
 */
#include "device.h"

#include "log/log.h"
#include "registers.h"
#include "sdi/sdi.h"

namespace {

BOOLEAN pattern_reads_back(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    Velm_WriteTestPattern(ctx, channel);
    return Velm_ReadReg(ctx, channel, REG_TEST_PATTERN) == VELM_TEST_PATTERN;
}

// Fills only the context's copy of the table. The multiplication repeats an index below 256 in all
// four bytes, so entry 0x12 becomes 0x12121212.
void set_identity_lut(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    for (ULONG i = 0; i < VELM_LUT_ENTRIES; ++i)
        ctx->Lut[channel][i] = i * 0x01010101u;
}

BOOLEAN test_channels(PVELM_DEVICE_CONTEXT ctx) {
    for (unsigned c = 0; c < Velm_ChannelCount(ctx); ++c) {
        if (!pattern_reads_back(ctx, c)) {
            TalKM_LogOutput(LOG_ERR, "ExpressCard interface test failed: pattern!=val, chnl=%i\r\n",
                            (int)c);
            return FALSE;
        }
        set_identity_lut(ctx, c);
        // The saved value is set for every channel tested, while the call below is made for
        // channel 0 alone.
        ctx->SavedVideoParams[c][VELM_SAVED_IOPROC_EN] = 1;
        if (c == 0)
            Velm_SetIoprocEn(ctx, 0, 1);
    }
    return TRUE;
}

BOOLEAN test_audio_window(PVELM_DEVICE_CONTEXT ctx) {
    // A card with one window has nothing to test here and counts as passed; otherwise its bring-up
    // would fail.
    if (!ctx->SecondWindow)
        return TRUE;
    if (!pattern_reads_back(ctx, 1)) {
        TalKM_LogOutput(LOG_ERR, "AUDIO: ExpressCard interface test failed: pattern!=val\r\n");
        return FALSE;
    }
    VelmI2C_Write(ctx, 0, SDI_RX_REG_AUDIO_CONFIG, SDI_RX_AUDIO_CONFIG_INIT);
    return TRUE;
}

void read_fpga_identity(PVELM_DEVICE_CONTEXT ctx) {
    // One read supplies both fields, so the revision and the image ID come from the same register
    // value.
    ULONG64 revision = Velm_ReadReg(ctx, 0, REG_FPGA_REVISION);
    ctx->FpgaRevision =
        (ULONG)velm_field_get(revision, VELM_FPGA_REVISION_FIRST, VELM_FPGA_REVISION_LAST);
    ctx->FpgaImageId =
        (ULONG)velm_field_get(revision, VELM_FPGA_IMAGE_ID_FIRST, VELM_FPGA_IMAGE_ID_LAST);
    TalKM_LogOutput(LOG_INF, "FPGA_Revision: 0x%08X\r\n", ctx->FpgaRevision);
    TalKM_LogOutput(LOG_INF, "FPGA_ImageID: 0x%08X\r\n", ctx->FpgaImageId);
}

// The slot location text, replacing the previous one; kept as it was when it cannot be read.
void read_slot_text(PVELM_DEVICE_CONTEXT ctx) {
    ULONG bytes = 0;
    // This first call, with no buffer, only asks for the size. Its status is ignored because a
    // too-small result is expected; if no size is reported, bytes stays 0 and the next check
    // returns.
    WdfDeviceQueryProperty(ctx->Device, DevicePropertyLocationInformation, 0, NULL, &bytes);
    if (bytes < sizeof(WCHAR))
        return;
    auto* text = static_cast<PWCHAR>(ExAllocatePoolWithTag(NonPagedPool, bytes, VELM_POOL_TAG));
    if (!text)
        return;
    if (!NT_SUCCESS(WdfDeviceQueryProperty(ctx->Device, DevicePropertyLocationInformation, bytes,
                                           text, &bytes))) {
        ExFreePoolWithTag(text, VELM_POOL_TAG);
        return;
    }
    // Forces an end mark into the last whole character: 20 bytes give index 9, and SlotTextBytes
    // becomes 18, without the terminator. The size check after the first query keeps this index
    // from wrapping below zero.
    text[bytes / sizeof(WCHAR) - 1] = 0;
    if (ctx->SlotText)
        ExFreePoolWithTag(ctx->SlotText, VELM_POOL_TAG);
    // The context owns the buffer from here, until a later read replaces it or
    // VelmEvtReleaseHardware frees it.
    ctx->SlotText = text;
    ctx->SlotTextBytes = bytes - sizeof(WCHAR);
}

void log_slot(PVELM_DEVICE_CONTEXT ctx) {
    CHAR text[VELM_SLOT_TEXT_BYTES / sizeof(WCHAR)] = {};
    // Stops one short of the buffer's end, so the zero fill leaves a terminator. Characters from
    // 0x80 up are logged as '?', and a missing slot text gives an empty string.
    for (ULONG i = 0; ctx->SlotText && i + 1 < sizeof(text) && ctx->SlotText[i]; ++i)
        text[i] = ctx->SlotText[i] < 0x80 ? (CHAR)ctx->SlotText[i] : '?';
    TalKM_LogOutput(LOG_INF, "Slot info: Num=%i, Desc=%s\r\n", (int)ctx->SlotNumber, text);
}

void read_slot(PVELM_DEVICE_CONTEXT ctx) {
    ULONG number = 0, length = 0;
    if (NT_SUCCESS(WdfDeviceQueryProperty(ctx->Device, DevicePropertyUINumber, sizeof(number),
                                          &number, &length)))
        ctx->SlotNumber = number;
    read_slot_text(ctx);
    log_slot(ctx);
}

} // namespace

BOOLEAN Card_Init(PVELM_DEVICE_CONTEXT ctx) {
    VELM_LOG_SCOPE(LOG_INF);
    BOOLEAN ok = test_channels(ctx) && test_audio_window(ctx);
    if (ok) {
        read_fpga_identity(ctx);
        read_slot(ctx);
    }
    trace.leave(ok ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL);
    return ok;
}
