// Builds the bytes of one video transfer cheaply: the pattern's lines are packed once per
// change of format, standard or converter, each part (frame, field) is laid out once in its line
// order, and each transfer repacks only the lines that carry the frame number and the moving box.
#pragma once

#include "converter.h"
#include "pattern.h"
#include "velm/sim/standards.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace velm::sim {

enum class VideoPart { frame, field1, field2 };

struct VideoParams {
    const VideoStandard* standard = nullptr;
    unsigned format = 0;
    ConverterRegisters converter{};
    bool lut_enabled = false;
    std::array<uint32_t, 256> lut{};
    uint64_t converter_generation = 0; // changes whenever the converter or the table changes
};

// Bytes of a transfer of part in format (0 for an unknown format).
size_t video_transfer_bytes(const VideoStandard& standard, unsigned format, VideoPart part);

class FrameRenderer {
public:
    explicit FrameRenderer(Pattern pattern) : pattern_kind_(pattern) {}

    // The bytes of one transfer; valid until the next call.
    const std::vector<uint8_t>& render(const VideoParams& params, VideoPart part,
                                       uint32_t frame_number);

private:
    void prepare(const VideoParams& params);
    unsigned frame_row(VideoPart part, unsigned buffer_row) const;
    void repack_row(unsigned row, uint32_t frame_number, uint8_t* out, const uint8_t*& last_packed);

    Pattern pattern_kind_;
    std::unique_ptr<PatternSource> pattern_;
    std::unique_ptr<Converter> converter_;
    VideoParams params_;
    bool prepared_ = false;
    size_t line_bytes_ = 0;
    std::vector<uint8_t> packed_;                // every frame line packed, in frame order
    std::array<std::vector<uint8_t>, 3> staged_; // the last transfer of each part
    std::vector<uint16_t> samples_;
    std::vector<uint16_t> last_samples_; // of the last overlay line packed
};

} // namespace velm::sim
