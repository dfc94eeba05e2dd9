// The video standards the card's SDI receiver recognises.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velm::sim {

struct VideoStandard {
    std::string_view name; // as written in a machine description, e.g. "1080i50"
    uint8_t mode;          // the receiver's six-bit mode code
    uint16_t width;
    uint16_t height; // lines per frame (both fields of an interlaced frame)
    bool interlaced;
    uint32_t rate_num; // frames per second = rate_num / rate_den
    uint32_t rate_den;

    // Frames per second rounded to a whole number, as the card measures it.
    uint16_t measured_rate() const { return uint16_t((rate_num + rate_den / 2) / rate_den); }
    // Near 24 frames per second: the receiver flags it so that a measured 25 reads as 24.
    bool rate_24() const { return measured_rate() == 24; }
    // Card time of one frame in nanoseconds, exact for frame k as frame_time_ns(k).
    uint64_t frame_time_ns(uint64_t frames) const;
};

std::span<const VideoStandard> video_standards();
// The standard named name, or nullptr.
const VideoStandard* find_standard(std::string_view name);

} // namespace velm::sim
