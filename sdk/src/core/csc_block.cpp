/*
 * Translates converter parameters between the public ORVSDI_CSC and the block exchanged with the
 * driver. On the way out, to_card_form does the number conversion and the fields are then copied
 * across one by one. On the way back, the scaling and the offset decoding are undone here, so a
 * change to the card form must be matched in from_csc_block.
 */
#include "csc_block.h"

#include "codec/csc_card_form.h"

namespace orvsdi {

namespace {

// Exactly 1/256, a power of two, so multiplying by it adds no rounding error of its own.
constexpr float kOver256 = 0.00390625f;

// The cast to LONG restores the sign of a negative coefficient: 0xFFFFFF80 is -128 and gives -0.5,
// while 0x180 is 384 and gives 1.5.
float over_256(ULONG value) {
    return static_cast<float>(static_cast<LONG>(value)) * kOver256;
}

} // namespace

VELM_CSC_BLOCK to_csc_block(const ORVSDI_CSC& csc) {
    const CscCardForm f = to_card_form(csc);
    VELM_CSC_BLOCK b{};
    b.YOff = static_cast<ULONG>(f.YOff);
    b.CrOff = static_cast<ULONG>(f.CrOff);
    b.CbOff = static_cast<ULONG>(f.CbOff);
    b.Y1 = static_cast<ULONG>(f.Y1);
    b.R1 = static_cast<ULONG>(f.R1);
    b.G1 = static_cast<ULONG>(f.G1);
    b.G2 = static_cast<ULONG>(f.G2);
    b.B1 = static_cast<ULONG>(f.B1);
    b.RMin = f.RMin;
    b.RMax = f.RMax;
    b.GMin = f.GMin;
    b.GMax = f.GMax;
    b.BMin = f.BMin;
    b.BMax = f.BMax;
    b.RedGain = static_cast<ULONG>(f.RedGain);
    b.GreenGain = static_cast<ULONG>(f.GreenGain);
    b.BlueGain = static_cast<ULONG>(f.BlueGain);
    b.RedOffset = f.RedOffset;
    b.GreenOffset = f.GreenOffset;
    b.BlueOffset = f.BlueOffset;
    return b;
}

ORVSDI_CSC from_csc_block(const VELM_CSC_BLOCK& b) {
    ORVSDI_CSC c{};
    c.YOff = static_cast<int>(b.YOff);
    c.CrOff = static_cast<int>(b.CrOff);
    c.CbOff = static_cast<int>(b.CbOff);
    c.Y1 = over_256(b.Y1);
    c.R1 = over_256(b.R1);
    c.G1 = over_256(b.G1);
    c.G2 = over_256(b.G2);
    c.B1 = over_256(b.B1);
    c.RMin = b.RMin;
    c.RMax = b.RMax;
    c.GMin = b.GMin;
    c.GMax = b.GMax;
    c.BMin = b.BMin;
    c.BMax = b.BMax;
    c.RedOffset = static_cast<signed char>(decode_sign_magnitude(b.RedOffset));
    c.GreenOffset = static_cast<signed char>(decode_sign_magnitude(b.GreenOffset));
    c.BlueOffset = static_cast<signed char>(decode_sign_magnitude(b.BlueOffset));
    c.RedGain = over_256(b.RedGain);
    c.GreenGain = over_256(b.GreenGain);
    c.BlueGain = over_256(b.BlueGain);
    return c;
}

} // namespace orvsdi
