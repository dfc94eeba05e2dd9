// The picture the card receives, as 10-bit 4:2:2 lines of samples Y0 Cb Y1 Cr ...
// Colour bars carry the frame number and a box that moves with it; the other patterns are
// plain pictures for tests.
#pragma once

#include "velm/sim/description.h"

#include <cstdint>
#include <vector>

namespace velm::sim {

struct Ycc {
    uint16_t y, cb, cr;
};

struct RowRange {
    unsigned begin = 0, end = 0;
    bool contains(unsigned row) const { return row >= begin && row < end; }
};

class PatternSource {
public:
    PatternSource(Pattern pattern, unsigned width, unsigned height);

    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    // True when every frame line is the same before overlays.
    bool uniform() const { return pattern_ != Pattern::ramp; }
    // Frame line row (2 x width samples) without the frame's overlays.
    void base_row(unsigned row, uint16_t* samples) const;

    // Frame lines that carry the overlays of frame_number (empty ranges when none).
    RowRange stamp_rows() const;
    RowRange box_rows() const;
    // Draws the overlays of frame_number onto frame line row.
    void draw_overlays(unsigned row, uint32_t frame_number, uint16_t* samples) const;

private:
    void fill(uint16_t* samples, unsigned x0, unsigned x1, Ycc colour) const;
    void draw_stamp(unsigned row, uint32_t frame_number, uint16_t* samples) const;

    Pattern pattern_;
    unsigned width_;
    unsigned height_;
    std::vector<uint16_t> bars_; // one line of colour bars
};

} // namespace velm::sim
