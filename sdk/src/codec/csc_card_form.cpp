/*
 * Translates a floating-point converter into the integers and sign-magnitude bytes of the card's
 * form; sample offsets and clip limits pass through unscaled.
 */
#include "csc_card_form.h"
#include "fixed_point.h"

#include <cstdlib>

namespace orvsdi {

namespace {

// The default Y1 of 1.164 gives 297.98, hence 297.
int32_t times_256(float v) {
    return truncate_to_int(v * 256.0f);
}

} // namespace

// Bit 7 is the sign and seven bits hold the magnitude, so -5 becomes 0x85. Values must lie within
// -127 to 127 to survive the round trip.
uint8_t encode_sign_magnitude(int value) {
    if (value < 0)
        return static_cast<uint8_t>(0x80 | (std::abs(value) & 0x7F));
    return static_cast<uint8_t>(value & 0x7F);
}

int decode_sign_magnitude(uint8_t value) {
    const int magnitude = value & 0x7F;
    return (value & 0x80) ? -magnitude : magnitude;
}

CscCardForm to_card_form(const ORVSDI_CSC& c) {
    CscCardForm f{};
    f.YOff = c.YOff;
    f.CrOff = c.CrOff;
    f.CbOff = c.CbOff;
    f.Y1 = times_256(c.Y1);
    f.R1 = times_256(c.R1);
    f.G1 = times_256(c.G1);
    f.G2 = times_256(c.G2);
    f.B1 = times_256(c.B1);
    f.RMin = c.RMin;
    f.RMax = c.RMax;
    f.GMin = c.GMin;
    f.GMax = c.GMax;
    f.BMin = c.BMin;
    f.BMax = c.BMax;
    f.RedGain = times_256(c.RedGain);
    f.GreenGain = times_256(c.GreenGain);
    f.BlueGain = times_256(c.BlueGain);
    f.RedOffset = encode_sign_magnitude(c.RedOffset);
    f.GreenOffset = encode_sign_magnitude(c.GreenOffset);
    f.BlueOffset = encode_sign_magnitude(c.BlueOffset);
    return f;
}

} // namespace orvsdi
