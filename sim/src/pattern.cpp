/*
 * Generates the test picture line by line as 10-bit 4:2:2 samples. A caller takes base_row for the
 * still picture and then draw_overlays for the frame number and the moving box, which only colour
 * bars have; stamp_rows and box_rows tell which lines those overlays touch. Shapes and flat lines
 * alike go through fill, which works in pairs of pixels.
 */
#include "pattern.h"

#include "stamp_geometry.h"

#include <algorithm>
#include <cmath>

namespace velm::sim {

namespace {

// BT.709 10-bit narrow-range samples of a colour given as R, G, B fractions.
Ycc ycc_of(double r, double g, double b) {
    // Luma spans 64 to 940 and chroma is centred on 512. Red at 0.75 gives y = 0.159, so its
    // samples are Y 204, Cb 435 and Cr 848.
    double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return Ycc{uint16_t(std::lround(64 + 876 * y)),
               uint16_t(std::lround(512 + 896 * (b - y) / 1.8556)),
               uint16_t(std::lround(512 + 896 * (r - y) / 1.5748))};
}

constexpr double k75 = 0.75;
constexpr unsigned kBoxSize = 64;
constexpr unsigned kBoxStep = 8; // pixels the box moves per frame
const Ycc kWhite{940, 512, 512};
const Ycc kBlack{64, 512, 512};
const Ycc kGrey{512, 512, 512};

Ycc flat_colour(Pattern pattern) {
    switch (pattern) {
    case Pattern::grey:
        return kGrey;
    case Pattern::red:
        return ycc_of(k75, 0, 0);
    case Pattern::green:
        return ycc_of(0, k75, 0);
    case Pattern::blue:
        return ycc_of(0, 0, k75);
    default:
        return kBlack;
    }
}

} // namespace

PatternSource::PatternSource(Pattern pattern, unsigned width, unsigned height)
    : pattern_(pattern), width_(width), height_(height) {
    if (pattern_ != Pattern::bars) {
        return;
    }
    const Ycc colours[8] = {
        ycc_of(k75, k75, k75), ycc_of(k75, k75, 0), ycc_of(0, k75, k75), ycc_of(0, k75, 0),
        ycc_of(k75, 0, k75),   ycc_of(k75, 0, 0),   ycc_of(0, 0, k75),   kBlack};
    bars_.resize(2 * width_);
    for (unsigned i = 0; i < 8; ++i) {
        // Bar edges on even pixels, so that no pixel pair straddles two bars.
        unsigned x0 = (width_ * i / 8) & ~1u;
        // Same formula as the next bar's x0, so bars meet without a gap: at width 1000 the first
        // edge, 125, becomes 124 for both.
        unsigned x1 = (width_ * (i + 1) / 8) & ~1u;
        fill(bars_.data(), x0, i == 7 ? width_ : x1, colours[i]);
    }
}

void PatternSource::fill(uint16_t* samples, unsigned x0, unsigned x1, Ycc colour) const {
    // Two pixels share one Cb and Cr, so x0 is rounded down to even and pairs are written whole.
    // The width_ test cuts off shapes that reach past the right edge.
    for (unsigned x = x0 & ~1u; x < x1 && x < width_; x += 2) {
        samples[2 * x] = colour.y;
        samples[2 * x + 1] = colour.cb;
        samples[2 * x + 2] = colour.y;
        samples[2 * x + 3] = colour.cr;
    }
}

void PatternSource::base_row(unsigned row, uint16_t* samples) const {
    switch (pattern_) {
    case Pattern::bars:
        std::copy(bars_.begin(), bars_.end(), samples);
        break;
    case Pattern::ramp:
        // Luma 4 x row: 10-bit samples read the row as 4 x row, 8-bit ones as row (mod 256).
        fill(samples, 0, width_, Ycc{uint16_t((row * 4) & 0x3FF), 512, 512});
        break;
    default:
        fill(samples, 0, width_, flat_colour(pattern_));
        break;
    }
}

RowRange PatternSource::stamp_rows() const {
    if (pattern_ != Pattern::bars) {
        return {};
    }
    return {stamp::kBoxY, std::min(height_, stamp::kBoxY + stamp::kBoxHeight)};
}

RowRange PatternSource::box_rows() const {
    // The width must exceed the box, because draw_overlays takes a remainder by width_ - kBoxSize,
    // which must not be zero or wrap around.
    if (pattern_ != Pattern::bars || height_ < kBoxSize || width_ <= kBoxSize) {
        return {};
    }
    unsigned top = (height_ * 5 / 8) & ~1u;
    return {top, std::min(height_, top + kBoxSize)};
}

void PatternSource::draw_overlays(unsigned row, uint32_t frame_number, uint16_t* samples) const {
    if (stamp_rows().contains(row)) {
        draw_stamp(row, frame_number, samples);
    }
    if (box_rows().contains(row)) {
        // At width 1920 the position wraps at 1856: frame 231 puts the box at 1848 and frame 232
        // at 0, so it stays inside the line.
        unsigned x = (frame_number * kBoxStep) % (width_ - kBoxSize) & ~1u;
        fill(samples, x, x + kBoxSize, kWhite);
    }
}

void PatternSource::draw_stamp(unsigned row, uint32_t frame_number, uint16_t* samples) const {
    using namespace stamp;
    // The black box is laid over the bars first, also on its border rows; only rows 32 to 71 go on
    // to the digits.
    fill(samples, kBoxX, kBoxX + kBoxWidth, Ycc{kPaper, 512, 512});
    if (row < kY || row >= kY + 5 * kCell) {
        return;
    }
    unsigned glyph_row = (row - kY) / kCell;
    auto d = digits(frame_number);
    for (unsigned i = 0; i < kDigits; ++i) {
        for (unsigned column = 0; column < 3; ++column) {
            if (lit(d[i], column, glyph_row)) {
                // Digit 2, column 1 starts at 32 + 64 + 8 = 104.
                unsigned x = kX + i * kDigitPitch + column * kCell;
                fill(samples, x, x + kCell, Ycc{kInk, 512, 512});
            }
        }
    }
}

} // namespace velm::sim
