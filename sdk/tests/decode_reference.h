// A plain scalar reference of the decoder's arithmetic, and builders of raw test frames.
#pragma once

#include "ORVSDI.h"

#include <cstdint>
#include <random>
#include <vector>

namespace ref {

// Four samples Y0, Cb, Y1, Cr per pixel pair, line after line in raw order (width x 2 each).
using Samples = std::vector<std::vector<uint16_t>>;

// Raw frames in the card's layouts.
std::vector<uint8_t> pack_10bit(const Samples& lines, int width);
std::vector<uint8_t> pack_8bit(const Samples& lines, int width);

Samples random_samples(std::mt19937& rng, int width, int lines, int max_value);

ORVSDI_CameraData camera(DWORD pixel_format, int width, int height, bool interlaced = false,
                         bool single_field = false);

// BGR image with lines of `stride` bytes, top line first, bytes not written left at `fill`.
std::vector<uint8_t> decode_bgr(const ORVSDI_CameraData& cd, const Samples& raw_lines, int depth,
                                const ORVSDI_CSC& csc, const ORVSDI_LUT* lut, int stride,
                                uint8_t fill);

ORVSDI_CSC defaults();
ORVSDI_CSC random_csc(std::mt19937& rng);
ORVSDI_LUT random_lut(std::mt19937& rng);
// The defaults with one offset for Y, Cr and Cb, one coefficient and one gain for all.
ORVSDI_CSC uniform_csc(int offset, float coefficient, float gain);

} // namespace ref
