// The card's integer form of the converter: coefficients and gains as the float x 256
// truncated toward zero, channel offsets as sign-magnitude bytes.
#pragma once

#include "ORVSDI.h"

#include <cstdint>

namespace orvsdi {

struct CscCardForm {
    int32_t YOff, CrOff, CbOff;
    int32_t Y1, R1, G1, G2, B1;
    uint8_t RMin, RMax, GMin, GMax, BMin, BMax;
    int32_t RedGain, GreenGain, BlueGain;
    uint8_t RedOffset, GreenOffset, BlueOffset; // sign-magnitude
};

CscCardForm to_card_form(const ORVSDI_CSC& csc);

uint8_t encode_sign_magnitude(int value);
int decode_sign_magnitude(uint8_t value);

} // namespace orvsdi
