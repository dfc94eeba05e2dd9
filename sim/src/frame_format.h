// Packing of one line of 10-bit 4:2:2 samples into the card's three DMA pixel formats:
// 0 six 10-bit samples per 64-bit word, 1 bytes Y0 Cb Y1 Cr, 2 bytes B G R.
#pragma once

#include "converter.h"

#include <cstddef>
#include <cstdint>

namespace velm::sim {

enum PixelFormat : unsigned { kFormat10Bit = 0, kFormat8Bit = 1, kFormatRgb = 2 };

// Bytes per line (0 for an unknown format).
size_t line_bytes(unsigned format, unsigned width);

// Packs 2 x width samples (Y0 Cb Y1 Cr ...) into line_bytes(format, width) bytes.
// The converter is used for kFormatRgb only.
void pack_line(unsigned format, const uint16_t* samples, unsigned width, const Converter& converter,
               uint8_t* out);

} // namespace velm::sim
