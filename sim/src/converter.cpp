/*
 * Unpacks colour registers into plain integers once, then turns YCbCr samples into RGB with
 * integer arithmetic. default_converter_registers() packs a starting set, the constructor decodes
 * such a set, and convert() applies matrix, gain, offset, clip and optional table in that order. A
 * Converter keeps no link to the registers it was built from, so a later register change shows
 * only in a newly built one.
 */
#include "converter.h"

#include "velm_regs.h"

#include <algorithm>

namespace velm::sim {

namespace {

int field(uint64_t value, unsigned first, unsigned last) {
    return int(velm_field_get(value, first, last));
}

// Channel offsets are sign-magnitude bytes.
int signed_offset(uint64_t value, unsigned first) {
    int byte = field(value, first, first + 7);
    // Bit 7 is the sign and the low seven bits the size, so 0x85 gives -5 and 0x80 gives 0. A
    // two's complement cast would read 0x85 as -123.
    return (byte & 0x80) ? -(byte & 0x7F) : byte;
}

uint64_t put(uint64_t value, unsigned first, unsigned last, uint64_t f) {
    return velm_field_set(value, first, last, f);
}

} // namespace

ConverterRegisters default_converter_registers() {
    ConverterRegisters r{};
    r.offset = put(put(put(0, VELM_CSC_Y_OFFSET_FIRST, VELM_CSC_Y_OFFSET_LAST, 64),
                       VELM_CSC_CR_OFFSET_FIRST, VELM_CSC_CR_OFFSET_LAST, 512),
                   VELM_CSC_CB_OFFSET_FIRST, VELM_CSC_CB_OFFSET_LAST, 512);
    // The coefficients are stored without put(), which relies on their field starting at bit 0;
    // only the second green one has to be shifted into place.
    r.y_coeff = 297;                                                // 1.164 x 256
    r.r_coeff = 408;                                                // 1.596 x 256
    r.g_coeff = put(208, VELM_CSC_G2_FIRST, VELM_CSC_G2_LAST, 100); // 0.813, 0.392 x 256
    r.b_coeff = 516;                                                // 2.017 x 256
    r.limit = put(put(put(0, VELM_CSC_R_MAX_FIRST, VELM_CSC_R_MAX_LAST, 255), VELM_CSC_G_MAX_FIRST,
                      VELM_CSC_G_MAX_LAST, 255),
                  VELM_CSC_B_MAX_FIRST, VELM_CSC_B_MAX_LAST, 255);
    // 256 is unit gain because convert() shifts the product right by 10: 256/1024 is the quarter
    // that takes 10-bit values to 8 bits.
    r.gain = put(put(put(0, VELM_RED_GAIN_FIRST, VELM_RED_GAIN_LAST, 256), VELM_GREEN_GAIN_FIRST,
                     VELM_GREEN_GAIN_LAST, 256),
                 VELM_BLUE_GAIN_FIRST, VELM_BLUE_GAIN_LAST, 256);
    return r;
}

// The table is held by pointer, not copied, so it must outlive the converter; null turns the
// lookup off.
Converter::Converter(const ConverterRegisters& r, const std::array<uint32_t, 256>* lut)
    : y_off_(field(r.offset, VELM_CSC_Y_OFFSET_FIRST, VELM_CSC_Y_OFFSET_LAST)),
      cr_off_(field(r.offset, VELM_CSC_CR_OFFSET_FIRST, VELM_CSC_CR_OFFSET_LAST)),
      cb_off_(field(r.offset, VELM_CSC_CB_OFFSET_FIRST, VELM_CSC_CB_OFFSET_LAST)),
      y1_(field(r.y_coeff, VELM_CSC_COEFF_FIRST, VELM_CSC_COEFF_LAST)),
      r1_(field(r.r_coeff, VELM_CSC_COEFF_FIRST, VELM_CSC_COEFF_LAST)),
      g1_(field(r.g_coeff, VELM_CSC_COEFF_FIRST, VELM_CSC_COEFF_LAST)),
      g2_(field(r.g_coeff, VELM_CSC_G2_FIRST, VELM_CSC_G2_LAST)),
      b1_(field(r.b_coeff, VELM_CSC_COEFF_FIRST, VELM_CSC_COEFF_LAST)),
      min_{field(r.limit, VELM_CSC_R_MIN_FIRST, VELM_CSC_R_MIN_LAST),
           field(r.limit, VELM_CSC_G_MIN_FIRST, VELM_CSC_G_MIN_LAST),
           field(r.limit, VELM_CSC_B_MIN_FIRST, VELM_CSC_B_MIN_LAST)},
      max_{field(r.limit, VELM_CSC_R_MAX_FIRST, VELM_CSC_R_MAX_LAST),
           field(r.limit, VELM_CSC_G_MAX_FIRST, VELM_CSC_G_MAX_LAST),
           field(r.limit, VELM_CSC_B_MAX_FIRST, VELM_CSC_B_MAX_LAST)},
      gain_{field(r.gain, VELM_RED_GAIN_FIRST, VELM_RED_GAIN_LAST),
            field(r.gain, VELM_GREEN_GAIN_FIRST, VELM_GREEN_GAIN_LAST),
            field(r.gain, VELM_BLUE_GAIN_FIRST, VELM_BLUE_GAIN_LAST)},
      offset_{signed_offset(r.gain, VELM_RED_OFFSET_FIRST),
              signed_offset(r.gain, VELM_GREEN_OFFSET_FIRST),
              signed_offset(r.gain, VELM_BLUE_OFFSET_FIRST)},
      lut_(lut) {}

Rgb Converter::convert(int y_sample, int cb_sample, int cr_sample) const {
    // With the default registers, luma 940 and neutral chroma 512 give 297 * 876 = 260172, then
    // 1016 after the shift by 8, and 1016 * 256 >> 10 = 254 in each channel.
    int y = y1_ * (y_sample - y_off_);
    int r = cr_sample - cr_off_;
    int b = cb_sample - cb_off_;
    int c[3] = {
        offset_[0] + ((((y + r1_ * r) >> 8) * gain_[0]) >> 10),
        offset_[1] + ((((y - g1_ * r - g2_ * b) >> 8) * gain_[1]) >> 10),
        offset_[2] + ((((y + b1_ * b) >> 8) * gain_[2]) >> 10),
    };
    // Clipping has to come before the lookup, since the clipped value is the table index. If a
    // minimum is above its maximum, the minimum wins.
    for (int i = 0; i < 3; ++i) {
        c[i] = std::max(min_[i], std::min(c[i], max_[i]));
    }
    if (lut_ != nullptr) {
        // An entry holds blue in bits 0-7, green 8-15, red 16-23; each channel reads its own.
        c[0] = int(((*lut_)[c[0]] >> 16) & 0xFF);
        c[1] = int(((*lut_)[c[1]] >> 8) & 0xFF);
        c[2] = int((*lut_)[c[2]] & 0xFF);
    }
    return Rgb{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
}

} // namespace velm::sim
