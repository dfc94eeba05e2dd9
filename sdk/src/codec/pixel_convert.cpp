// ORVSDI_YCrCb10ToRGB and ORVSDI_YCrCb8ToRGB: one pixel with the card's fixed-point arithmetic.
#include "ORVSDI.h"
#include "csc_card_form.h"
#include "csc_defaults.h"

#include <algorithm>

namespace orvsdi {

namespace {

// 128 bits hold every sum and product of the card's 32-bit values exactly, so no converter
// overflows and any converter whose arithmetic fits 64 bits gives the same result as there.
// Shifts are arithmetic.
using Wide = __int128;

Wide channel(int offset, Wide sum, int32_t gain, int final_shift) {
    return offset + (((sum >> 8) * gain) >> final_shift);
}

uint8_t clip(Wide v, uint8_t lo, uint8_t hi) {
    return static_cast<uint8_t>(std::max<Wide>(lo, std::min<Wide>(v, hi)));
}

DWORD convert_pixel(DWORD y_sample, DWORD cr_sample, DWORD cb_sample, int depth,
                    const ORVSDI_CSC* pCSC, const ORVSDI_LUT* pLUT) {
    const CscCardForm f = to_card_form(pCSC ? *pCSC : default_csc());
    const int scale = depth == 10 ? 0 : 2;
    const DWORD mask = depth == 10 ? 0xFFFF : 0xFF;
    const Wide y = Wide{f.Y1} * (Wide(y_sample & mask) - (f.YOff >> scale));
    const Wide r = Wide(cr_sample & mask) - (f.CrOff >> scale);
    const Wide b = Wide(cb_sample & mask) - (f.CbOff >> scale);
    const int final_shift = depth == 10 ? 10 : 8;

    uint8_t red =
        clip(channel(decode_sign_magnitude(f.RedOffset), y + f.R1 * r, f.RedGain, final_shift),
             f.RMin, f.RMax);
    uint8_t green = clip(channel(decode_sign_magnitude(f.GreenOffset), y - f.G1 * r - f.G2 * b,
                                 f.GreenGain, final_shift),
                         f.GMin, f.GMax);
    uint8_t blue =
        clip(channel(decode_sign_magnitude(f.BlueOffset), y + f.B1 * b, f.BlueGain, final_shift),
             f.BMin, f.BMax);
    if (pLUT) {
        red = pLUT->Entries[red].Output_R;
        green = pLUT->Entries[green].Output_G;
        blue = pLUT->Entries[blue].Output_B;
    }
    return DWORD{red} | DWORD{green} << 8 | DWORD{blue} << 16;
}

} // namespace

} // namespace orvsdi

DWORD ORVSDI_YCrCb10ToRGB(DWORD Y, DWORD Cr, DWORD Cb, const ORVSDI_CSC* pCSC,
                          const ORVSDI_LUT* pLUT) {
    return orvsdi::convert_pixel(Y, Cr, Cb, 10, pCSC, pLUT);
}

DWORD ORVSDI_YCrCb8ToRGB(DWORD Y, DWORD Cr, DWORD Cb, const ORVSDI_CSC* pCSC,
                         const ORVSDI_LUT* pLUT) {
    return orvsdi::convert_pixel(Y, Cr, Cb, 8, pCSC, pLUT);
}
