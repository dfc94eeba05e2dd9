/*
 * Holds a constant table of video standards, finds entries by exact name and converts frame counts
 * to nanoseconds. The span and the pointers handed out refer to the static table itself, so they
 * stay valid while the program runs.
 */
#include "velm/sim/standards.h"

#include <array>

namespace velm::sim {

namespace {

// Mode codes are the receiver's; 16 is 1080p24.
constexpr std::array<VideoStandard, 13> kStandards{{
    {"720p60", 1, 1280, 720, false, 60, 1},
    {"720p59.94", 2, 1280, 720, false, 60000, 1001},
    {"720p50", 3, 1280, 720, false, 50, 1},
    {"1080i60", 8, 1920, 1080, true, 30, 1},
    {"1080i59.94", 9, 1920, 1080, true, 30000, 1001},
    {"1080i50", 10, 1920, 1080, true, 25, 1},
    {"1080p24", 16, 1920, 1080, false, 24, 1},
    {"1080p23.98", 17, 1920, 1080, false, 24000, 1001},
    {"1080p25", 18, 1920, 1080, false, 25, 1},
    {"1080p30", 19, 1920, 1080, false, 30, 1},
    {"1080p29.97", 20, 1920, 1080, false, 30000, 1001},
    {"576i50", 24, 720, 576, true, 25, 1},
    {"486i59.94", 25, 720, 486, true, 30000, 1001},
}};

} // namespace

uint64_t VideoStandard::frame_time_ns(uint64_t frames) const {
    // The product is formed in 128 bits and divided last, so rounding down happens once: one frame
    // at 60000/1001 gives 16683333 ns.
    unsigned __int128 ns = (unsigned __int128)frames * rate_den * 1000000000u;
    return uint64_t(ns / rate_num);
}

std::span<const VideoStandard> video_standards() {
    return kStandards;
}

const VideoStandard* find_standard(std::string_view name) {
    for (const auto& s : kStandards) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

} // namespace velm::sim
