// One 1920 x 1080 picture in the layouts each contender reads.
#pragma once

#include "ORVSDI.h"

#include <cstdint>
#include <vector>

namespace bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Frames {
    std::vector<uint8_t> card10; // the card's 10-bit layout (six samples per 64-bit word)
    std::vector<uint8_t> v210;   // the same samples as v210 (lines of 128-byte multiples)
    int v210_stride = 0;
    std::vector<uint8_t> yuyv8; // the samples shifted to 8 bits, Y0 Cb Y1 Cr
    std::vector<uint8_t> bgr;   // the picture decoded to BGR, lines of 3 x width bytes
    ORVSDI_CameraData card10_data{};
    ORVSDI_CameraData yuyv8_data{};
    ORVSDI_CameraData bgr_data{};
};

// Colour bars over a luma ramp with some noise, in legal video levels.
const Frames& frames();

} // namespace bench
