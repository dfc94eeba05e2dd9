// The card's colour-space converter (window 0 only) and the lookup table of each channel.
#include "log/log.h"
#include "registers.h"
#include "sdi.h"

namespace {

// Moves the converter settings between a VELM_CSC_BLOCK and the card, and loads a channel's lookup
// table. Set and Get share one path: the block is flattened into an array indexed by BlockField,
// and kFields tells which register bits each index stands for. The enum, kFields and to_values
// must therefore keep the same order. The lookup table takes its own path, through a single
// register of the channel's window, with a copy kept in the device context.
constexpr ULONG kLutEntryMicroseconds = 2;

// One setting's place on the card: bits first to last, both included, of the register at offset.
struct Field {
    ULONG offset;
    unsigned first, last;
};

// The block's fields in block order.
enum BlockField {
    kYOff,
    kCrOff,
    kCbOff,
    kY1,
    kR1,
    kG1,
    kG2,
    kB1,
    kRMin,
    kRMax,
    kGMin,
    kGMax,
    kBMin,
    kBMax,
    kRedGain,
    kGreenGain,
    kBlueGain,
    kRedOffset,
    kGreenOffset,
    kBlueOffset,
    kFieldCount
};

// Indexed by BlockField, so row i must describe enumerator i. The compiler checks only that there
// are not too many rows: a missing one would be zero-filled and a swapped pair would send values
// to each other's bits. Several rows share a register and differ only in their bits, such as G1
// and G2 or the six limits.
const Field kFields[kFieldCount] = {
    {REG_CSC_OFFSET, VELM_CSC_Y_OFFSET_FIRST, VELM_CSC_Y_OFFSET_LAST},
    {REG_CSC_OFFSET, VELM_CSC_CR_OFFSET_FIRST, VELM_CSC_CR_OFFSET_LAST},
    {REG_CSC_OFFSET, VELM_CSC_CB_OFFSET_FIRST, VELM_CSC_CB_OFFSET_LAST},
    {REG_CSC_Y_COEFF, VELM_CSC_COEFF_FIRST, VELM_CSC_COEFF_LAST},
    {REG_CSC_R_COEFF, VELM_CSC_COEFF_FIRST, VELM_CSC_COEFF_LAST},
    {REG_CSC_G_COEFF, VELM_CSC_COEFF_FIRST, VELM_CSC_COEFF_LAST},
    {REG_CSC_G_COEFF, VELM_CSC_G2_FIRST, VELM_CSC_G2_LAST},
    {REG_CSC_B_COEFF, VELM_CSC_COEFF_FIRST, VELM_CSC_COEFF_LAST},
    {REG_CSC_LIMIT, VELM_CSC_R_MIN_FIRST, VELM_CSC_R_MIN_LAST},
    {REG_CSC_LIMIT, VELM_CSC_R_MAX_FIRST, VELM_CSC_R_MAX_LAST},
    {REG_CSC_LIMIT, VELM_CSC_G_MIN_FIRST, VELM_CSC_G_MIN_LAST},
    {REG_CSC_LIMIT, VELM_CSC_G_MAX_FIRST, VELM_CSC_G_MAX_LAST},
    {REG_CSC_LIMIT, VELM_CSC_B_MIN_FIRST, VELM_CSC_B_MIN_LAST},
    {REG_CSC_LIMIT, VELM_CSC_B_MAX_FIRST, VELM_CSC_B_MAX_LAST},
    {REG_RGB_GAIN, VELM_RED_GAIN_FIRST, VELM_RED_GAIN_LAST},
    {REG_RGB_GAIN, VELM_GREEN_GAIN_FIRST, VELM_GREEN_GAIN_LAST},
    {REG_RGB_GAIN, VELM_BLUE_GAIN_FIRST, VELM_BLUE_GAIN_LAST},
    {REG_RGB_GAIN, VELM_RED_OFFSET_FIRST, VELM_RED_OFFSET_LAST},
    {REG_RGB_GAIN, VELM_GREEN_OFFSET_FIRST, VELM_GREEN_OFFSET_LAST},
    {REG_RGB_GAIN, VELM_BLUE_OFFSET_FIRST, VELM_BLUE_OFFSET_LAST},
};

// The initialiser is positional and must list the members in BlockField order; from_values goes by
// name and does not depend on it.
void to_values(const VELM_CSC_BLOCK& b, ULONG v[kFieldCount]) {
    const ULONG values[kFieldCount] = {
        b.YOff,    b.CrOff,     b.CbOff,    b.Y1,        b.R1,          b.G1,        b.G2,
        b.B1,      b.RMin,      b.RMax,     b.GMin,      b.GMax,        b.BMin,      b.BMax,
        b.RedGain, b.GreenGain, b.BlueGain, b.RedOffset, b.GreenOffset, b.BlueOffset};
    RtlCopyMemory(v, values, sizeof(values));
}

void from_values(const ULONG v[kFieldCount], VELM_CSC_BLOCK* b) {
    b->YOff = v[kYOff];
    b->CrOff = v[kCrOff];
    b->CbOff = v[kCbOff];
    b->Y1 = v[kY1];
    b->R1 = v[kR1];
    b->G1 = v[kG1];
    b->G2 = v[kG2];
    b->B1 = v[kB1];
    // The limits and the three RGB offsets are bytes in the block, so only the low 8 bits of the
    // value read are kept: 0x1FF would become 0xFF.
    b->RMin = (UCHAR)v[kRMin];
    b->RMax = (UCHAR)v[kRMax];
    b->GMin = (UCHAR)v[kGMin];
    b->GMax = (UCHAR)v[kGMax];
    b->BMin = (UCHAR)v[kBMin];
    b->BMax = (UCHAR)v[kBMax];
    b->RedGain = v[kRedGain];
    b->GreenGain = v[kGreenGain];
    b->BlueGain = v[kBlueGain];
    b->RedOffset = (UCHAR)v[kRedOffset];
    b->GreenOffset = (UCHAR)v[kGreenOffset];
    b->BlueOffset = (UCHAR)v[kBlueOffset];
}

// The log lines of a converter write or read ("written" or "read").
void log_values(const ULONG v[kFieldCount], BOOLEAN written) {
    TalKM_LogOutput(LOG_CSC,
                    written ? "Offsets written: Y=%i, Cr=%i, Cb=%i\r\n"
                            : "Offsets read: Y=%i, Cr=%i, Cb=%i\r\n",
                    (int)v[kYOff], (int)v[kCrOff], (int)v[kCbOff]);
    TalKM_LogOutput(LOG_CSC,
                    written ? "Coeffitients written: R1=%i, G1=%i, G2=%i, B1=%i\r\n"
                            : "Coeffitients read: R1=%i, G1=%i, G2=%i, B1=%i\r\n",
                    (int)v[kR1], (int)v[kG1], (int)v[kG2], (int)v[kB1]);
    TalKM_LogOutput(LOG_CSC,
                    written ? "Limits written: R_min=%i, R_max=%i, G_min=%i, G_max=%i, B_min=%i, "
                              "B_max=%i\r\n"
                            : "Limits read: R_min=%i, R_max=%i, G_min=%i, G_max=%i, B_min=%i, "
                              "B_max=%i\r\n",
                    (int)v[kRMin], (int)v[kRMax], (int)v[kGMin], (int)v[kGMax], (int)v[kBMin],
                    (int)v[kBMax]);
    TalKM_LogOutput(LOG_CSC,
                    written ? "Gains written: R=%i, G=%i, B=%i\r\n"
                            : "Gains read: R=%i, G=%i, B=%i\r\n",
                    (int)v[kRedGain], (int)v[kGreenGain], (int)v[kBlueGain]);
    TalKM_LogOutput(LOG_CSC,
                    written ? "Offsets written: R=%i, G=%i, B=%i\r\n"
                            : "Offsets read: R=%i, G=%i, B=%i\r\n",
                    (int)v[kRedOffset], (int)v[kGreenOffset], (int)v[kBlueOffset]);
}

// The converter exists on window 0 only.
BOOLEAN converter_channel(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    // Cleared before the channel is checked, so an error left by an earlier call does not outlast
    // a successful one.
    ctx->MainError[channel] = 0;
    if (channel == 0)
        return TRUE;
    TalKM_LogOutput(LOG_ERR, "Invalid Channel!\r\n");
    // The error goes to the channel that was asked for, not to channel 0, so channel must be a
    // valid index into MainError even when it is refused.
    ctx->MainError[channel] = VELM_ERROR_CSC_CHANNEL;
    return FALSE;
}

} // namespace

// The channel is checked before block is touched, so a refused call writes no register. The fields
// then go out one by one in BlockField order.
NTSTATUS VelmCSC_Set(PVELM_DEVICE_CONTEXT ctx, unsigned channel, const VELM_CSC_BLOCK* block) {
    if (!converter_channel(ctx, channel))
        return STATUS_INTERNAL_ERROR;
    ULONG values[kFieldCount];
    to_values(*block, values);
    for (unsigned i = 0; i < kFieldCount; ++i)
        Velm_WriteRegField(ctx, 0, kFields[i].offset, kFields[i].first, kFields[i].last, values[i]);
    // Logs the values that were requested; nothing is read back from the card.
    log_values(values, TRUE);
    return STATUS_SUCCESS;
}

// On refusal block is left as it was. Otherwise all the fields are collected first and the block
// is filled afterwards, so the log shows the full values from before the narrowing to bytes.
NTSTATUS VelmCSC_Get(PVELM_DEVICE_CONTEXT ctx, unsigned channel, VELM_CSC_BLOCK* block) {
    if (!converter_channel(ctx, channel))
        return STATUS_INTERNAL_ERROR;
    ULONG values[kFieldCount];
    for (unsigned i = 0; i < kFieldCount; ++i)
        values[i] =
            (ULONG)Velm_ReadRegField(ctx, 0, kFields[i].offset, kFields[i].first, kFields[i].last);
    from_values(values, block);
    log_values(values, FALSE);
    return STATUS_SUCCESS;
}

// Works on every channel's own window, unlike the converter, so converter_channel is not asked.
NTSTATUS VelmCSC_LUT_Set(PVELM_DEVICE_CONTEXT ctx, unsigned channel, const VELM_LUT* lut) {
    ctx->MainError[channel] = 0;
    for (ULONG i = 0; i < VELM_LUT_ENTRIES; ++i) {
        ULONG entry = lut->Entry[i];
        // Every entry goes to the same register and the index is never sent, so the order of the
        // writes is all that tells the entries apart. Keep the loop ascending and unbroken.
        Velm_WriteReg(ctx, channel, REG_RGB_LUT, entry);
        // Keeps the context's copy in step with what was just sent to the card.
        ctx->Lut[channel][i] = entry;
        // A busy wait after each entry, the last one included; 1000 entries would hold the
        // processor for at least 2 ms.
        KeStallExecutionProcessor(kLutEntryMicroseconds);
    }
    return STATUS_SUCCESS;
}
