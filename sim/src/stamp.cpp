/*
 * Reads the frame number back out of a raw buffer. For each digit it maps frame lines to buffer
 * lines, tests the pixel in the middle of each font cell, and looks the five row patterns up in
 * kGlyphs. The geometry is shared with the drawing code, and a picture too small, a buffer too
 * short or an unknown glyph gives no number.
 */
#include "velm/sim/stamp.h"

#include "stamp_geometry.h"

#include <cstring>
#include <vector>

namespace velm::sim {

size_t raw_line_bytes(unsigned pixel_format, unsigned width) {
    switch (pixel_format) {
    case 0:
        // Three pixels make six samples, one 8-byte word; 1280 pixels round up to 427 words, 3416
        // bytes.
        return (size_t(width) + 2) / 3 * 8;
    case 1:
        return size_t(width) * 2;
    case 2:
        return size_t(width) * 3;
    default:
        return 0;
    }
}

namespace {

// The buffer line that holds frame line row, or -1 when the buffer does not hold it.
long buffer_line(const RawLayout& l, unsigned row) {
    if (!l.interlaced) {
        return row;
    }
    bool second = row % 2 == 1;
    if (l.field != 0) {
        return (second == (l.field == 2)) ? long(row / 2) : -1;
    }
    return second ? long((l.height + 1) / 2 + row / 2) : long(row / 2);
}

// Whether the pixel's luma (green for BGR) is in the upper half of its range.
bool bright(const uint8_t* line, unsigned format, unsigned x) {
    switch (format) {
    case 0: {
        size_t sample = 2 * size_t(x); // Y of pixel x
        uint64_t word = 0;
        // Pixel 37 is sample 74: word 12, at byte 96, then shifted by 20 bits.
        std::memcpy(&word, line + sample / 6 * 8, 8);
        return ((word >> (10 * (sample % 6))) & 0x3FF) >= 512;
    }
    case 1:
        return line[2 * size_t(x)] >= 128;
    default:
        return line[3 * size_t(x) + 1] >= 128;
    }
}

} // namespace

std::optional<uint32_t> read_frame_stamp(const void* raw, size_t size, const RawLayout& layout) {
    using namespace stamp;
    size_t line_bytes = raw_line_bytes(layout.pixel_format, layout.width);
    // The whole box must fit, which takes at least 192 pixels by 80 lines.
    if (line_bytes == 0 || layout.width < kBoxX + kBoxWidth || layout.height < kBoxY + kBoxHeight) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const uint8_t*>(raw);
    uint32_t number = 0;
    for (unsigned i = 0; i < kDigits; ++i) {
        std::array<uint8_t, 5> rows{};
        for (unsigned r = 0; r < 5; ++r) {
            // Either of the middle lines of the cell is in every field.
            unsigned row = kY + r * kCell + kCell / 2;
            long line = buffer_line(layout, row);
            if (line < 0) {
                line = buffer_line(layout, row - 1);
            }
            // The whole line must lie within size before a pixel of it is read.
            if (line < 0 || size_t(line + 1) * line_bytes > size) {
                return std::nullopt;
            }
            for (unsigned column = 0; column < 3; ++column) {
                unsigned x = kX + i * kDigitPitch + column * kCell + kCell / 2;
                if (bright(bytes + size_t(line) * line_bytes, layout.pixel_format, x)) {
                    // Column 0 is bit 2, as in kGlyphs, so a row with both outer columns lit gives
                    // 5.
                    rows[r] |= uint8_t(4 >> column);
                }
            }
        }
        unsigned digit = 0;
        while (digit < 10 && kGlyphs[digit] != rows) {
            ++digit;
        }
        if (digit == 10) {
            return std::nullopt;
        }
        // Most significant digit first, so 0, 0, 0, 4, 2 builds up to 42.
        number = number * 10 + digit;
    }
    return number;
}

} // namespace velm::sim
