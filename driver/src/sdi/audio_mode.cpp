// The receiver's audio sample size, in whichever of its two register sets 0x022 bit 14 selects.
#include "log/log.h"
#include "registers.h"
#include "sdi.h"

namespace {

// Sets the receiver's audio sample size for mode 0 or 1. VelmAudio_SetMode reads the format
// register first, because its alternative-set bit decides both the register to write and whether
// that register's old contents must be merged in. A failed read or write is logged and ends the
// call with FALSE.
constexpr USHORT kKeptBits = 0xF00F; // 0x200 bits 0-3 and 12-15

BOOLEAN read(PVELM_DEVICE_CONTEXT ctx, USHORT address, PUSHORT value) {
    if (VelmI2C_Read(ctx, 0, address, value))
        return TRUE;
    TalKM_LogOutput(LOG_ERR, "VelmI2C_Read failed!\r\n");
    return FALSE;
}

void log_mode(ULONG mode) {
    if (mode == 0)
        TalKM_LogOutput(LOG_INF, "Set Audio mode 24BIT\r\n");
    else if (mode == 1)
        TalKM_LogOutput(LOG_INF, "Set Audio mode 16BIT\r\n");
}

USHORT alternative_size(ULONG mode) {
    return mode == 0 ? SDI_RX_AUDIO_SIZE_ALT_24 : mode == 1 ? SDI_RX_AUDIO_SIZE_ALT_16 : 0;
}

// As in alternative_size, a mode other than 0 or 1 gives 0 and is still written; only log_mode
// stays silent.
USHORT size_bits(ULONG mode) {
    return mode == 0 ? SDI_RX_AUDIO_SIZE_24 : mode == 1 ? SDI_RX_AUDIO_SIZE_16 : 0;
}

} // namespace

BOOLEAN VelmAudio_SetMode(PVELM_DEVICE_CONTEXT ctx, ULONG mode) {
    USHORT format;
    if (!read(ctx, SDI_RX_REG_FORMAT, &format))
        return FALSE;
    USHORT address = SDI_RX_REG_AUDIO_SIZE_ALT;
    USHORT value = alternative_size(mode);
    if (!(format & (1u << SDI_RX_FORMAT_ALT_SET))) {
        USHORT config;
        if (!read(ctx, SDI_RX_REG_AUDIO_CONFIG, &config))
            return FALSE;
        address = SDI_RX_REG_AUDIO_CONFIG;
        // A config of 0xABCD keeps 0xA00D before the size bits are ORed in.
        value = (USHORT)((config & kKeptBits) | size_bits(mode));
    }
    log_mode(mode);
    if (VelmI2C_Write(ctx, 0, address, value))
        return TRUE;
    TalKM_LogOutput(LOG_ERR, "VelmI2C_Write failed!\r\n");
    return FALSE;
}
