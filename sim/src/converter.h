// The card's colour-space converter: 10-bit YCbCr to 8-bit RGB in fixed point, then channel
// gains and offsets, clip limits and the optional lookup table.
#pragma once

#include <array>
#include <cstdint>

namespace velm::sim {

struct ConverterRegisters {
    uint64_t offset;  // REG_CSC_OFFSET
    uint64_t y_coeff; // REG_CSC_Y_COEFF
    uint64_t r_coeff; // REG_CSC_R_COEFF
    uint64_t g_coeff; // REG_CSC_G_COEFF
    uint64_t b_coeff; // REG_CSC_B_COEFF
    uint64_t limit;   // REG_CSC_LIMIT
    uint64_t gain;    // REG_RGB_GAIN
};

// The registers' values at power-on: the default converter, unit gains, no offsets.
ConverterRegisters default_converter_registers();

struct Rgb {
    uint8_t r, g, b;
};

class Converter {
public:
    Converter(const ConverterRegisters& registers, const std::array<uint32_t, 256>* lut);

    Rgb convert(int y, int cb, int cr) const;

private:
    int y_off_, cr_off_, cb_off_;
    int y1_, r1_, g1_, g2_, b1_;
    int min_[3], max_[3];
    int gain_[3];
    int offset_[3];
    const std::array<uint32_t, 256>* lut_;
};

} // namespace velm::sim
