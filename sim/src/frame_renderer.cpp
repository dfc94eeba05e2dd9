#include "frame_renderer.h"

#include "frame_format.h"

#include <cstring>

namespace velm::sim {

namespace {

// Lines a transfer holds: field 1 is the even frame lines (ceil(h / 2) of them), field 2 the
// odd ones; a frame holds all lines.
unsigned part_lines(const VideoStandard& standard, VideoPart part) {
    unsigned h = standard.height;
    switch (part) {
    case VideoPart::field1:
        return (h + 1) / 2;
    case VideoPart::field2:
        return h / 2;
    default:
        return h;
    }
}

} // namespace

size_t video_transfer_bytes(const VideoStandard& standard, unsigned format, VideoPart part) {
    return line_bytes(format, standard.width) * part_lines(standard, part);
}

void FrameRenderer::prepare(const VideoParams& params) {
    bool same = prepared_ && params.standard == params_.standard &&
                params.format == params_.format &&
                (params.format != kFormatRgb ||
                 params.converter_generation == params_.converter_generation);
    if (same) {
        return;
    }
    params_ = params;
    prepared_ = true;
    for (auto& staged : staged_) {
        staged.clear();
    }
    const VideoStandard& s = *params.standard;
    pattern_ = std::make_unique<PatternSource>(pattern_kind_, s.width, s.height);
    converter_ =
        std::make_unique<Converter>(params.converter, params.lut_enabled ? &params_.lut : nullptr);
    line_bytes_ = line_bytes(params.format, s.width);
    samples_.assign(2 * size_t(s.width), 0);
    packed_.resize(line_bytes_ * s.height);
    if (line_bytes_ == 0) {
        return; // an unknown format (a register written at random) sends nothing
    }
    for (unsigned row = 0; row < s.height; ++row) {
        uint8_t* out = packed_.data() + row * line_bytes_;
        if (row > 0 && pattern_->uniform()) {
            std::memcpy(out, packed_.data(), line_bytes_);
            continue;
        }
        pattern_->base_row(row, samples_.data());
        pack_line(params.format, samples_.data(), s.width, *converter_, out);
    }
}

unsigned FrameRenderer::frame_row(VideoPart part, unsigned buffer_row) const {
    const VideoStandard& s = *params_.standard;
    switch (part) {
    case VideoPart::field1:
        return 2 * buffer_row;
    case VideoPart::field2:
        return 2 * buffer_row + 1;
    default:
        if (!s.interlaced) {
            return buffer_row;
        }
        unsigned field1 = (s.height + 1) / 2;
        return buffer_row < field1 ? 2 * buffer_row : 2 * (buffer_row - field1) + 1;
    }
}

// Overlay lines mostly repeat the one before (glyph cells, the box): those are copied from the
// last line packed instead of packed again.
void FrameRenderer::repack_row(unsigned row, uint32_t frame_number, uint8_t* out,
                               const uint8_t*& last_packed) {
    pattern_->base_row(row, samples_.data());
    pattern_->draw_overlays(row, frame_number, samples_.data());
    if (last_packed != nullptr && samples_ == last_samples_) {
        std::memcpy(out, last_packed, line_bytes_);
        return;
    }
    pack_line(params_.format, samples_.data(), params_.standard->width, *converter_, out);
    last_samples_ = samples_;
    last_packed = out;
}

const std::vector<uint8_t>& FrameRenderer::render(const VideoParams& params, VideoPart part,
                                                  uint32_t frame_number) {
    prepare(params);
    std::vector<uint8_t>& staged = staged_[size_t(part)];
    if (line_bytes_ == 0) {
        return staged; // empty: prepare cleared it
    }
    unsigned lines = part_lines(*params.standard, part);
    // Only the overlay lines change from one transfer of a part to the next.
    bool whole = staged.empty();
    staged.resize(lines * line_bytes_);
    RowRange stamp = pattern_->stamp_rows();
    RowRange box = pattern_->box_rows();
    const uint8_t* last_packed = nullptr;
    for (unsigned b = 0; b < lines; ++b) {
        unsigned row = frame_row(part, b);
        uint8_t* out = staged.data() + b * line_bytes_;
        if (stamp.contains(row) || box.contains(row)) {
            repack_row(row, frame_number, out, last_packed);
        } else if (whole) {
            std::memcpy(out, packed_.data() + row * line_bytes_, line_bytes_);
        }
    }
    return staged;
}

} // namespace velm::sim
