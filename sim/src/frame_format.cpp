/*
 * Packs one line of 10-bit 4:2:2 samples into the bytes a DMA transfer carries. pack_line picks a
 * packer by format, and the caller sizes the output with line_bytes, since no packer checks it. An
 * unknown format has zero bytes per line and packs nothing, so the two agree.
 */
#include "frame_format.h"

#include "velm/sim/stamp.h"

#include <cstring>

namespace velm::sim {

namespace {

void pack_10bit(const uint16_t* samples, unsigned width, uint8_t* out) {
    size_t count = 2 * size_t(width);
    size_t whole = count / 6;
    for (size_t j = 0; j < whole; ++j) {
        const uint16_t* s = samples + 6 * j;
        uint64_t word = 0;
        for (size_t k = 0; k < 6; ++k) {
            word |= uint64_t(s[k] & 0x3FF) << (10 * k);
        }
        std::memcpy(out + 8 * j, &word, 8); // little-endian host
    }
    // A width that is no multiple of 3 leaves a part-filled last word, upper bits zero: 1280
    // pixels are 2560 samples, 426 whole words and 4 samples over, matching the 427 words
    // line_bytes counts.
    if (size_t rest = count - 6 * whole) {
        uint64_t word = 0;
        for (size_t k = 0; k < rest; ++k) {
            word |= uint64_t(samples[6 * whole + k] & 0x3FF) << (10 * k);
        }
        std::memcpy(out + 8 * whole, &word, 8);
    }
}

void pack_8bit(const uint16_t* samples, unsigned width, uint8_t* out) {
    // Dropping the two low bits maps 10-bit levels to 8-bit ones: 940 becomes 235.
    for (size_t i = 0; i < 2 * size_t(width); ++i) {
        out[i] = uint8_t(samples[i] >> 2);
    }
}

void pack_rgb(const uint16_t* samples, unsigned width, const Converter& converter, uint8_t* out) {
    for (unsigned x = 0; x + 1 < width; x += 2) {
        const uint16_t* s = samples + 2 * x; // Y0 Cb Y1 Cr of the pair
        for (unsigned i = 0; i < 2; ++i) {
            // Both pixels of a pair share one Cb and one Cr; only Y differs.
            Rgb c = converter.convert(s[2 * i], s[1], s[3]);
            uint8_t* p = out + 3 * (x + i);
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
}

} // namespace

size_t line_bytes(unsigned format, unsigned width) {
    return raw_line_bytes(format, width);
}

void pack_line(unsigned format, const uint16_t* samples, unsigned width, const Converter& converter,
               uint8_t* out) {
    switch (format) {
    case kFormat10Bit:
        pack_10bit(samples, width, out);
        break;
    case kFormat8Bit:
        pack_8bit(samples, width, out);
        break;
    case kFormatRgb:
        pack_rgb(samples, width, converter, out);
        break;
    default:
        break;
    }
}

} // namespace velm::sim
