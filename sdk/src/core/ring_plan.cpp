/*
 * Splits a ring into driver-sized chunks of whole frames.
 */
#include "ring_plan.h"

#include <windows.h>

#include <algorithm>

namespace orvsdi {

uint64_t RingPlan::chunk_bytes(uint64_t chunk) const {
    const uint64_t first = chunk * frames_per_chunk;
    // The last chunk holds what is left: 10 frames at 4 per chunk give 4, 4 and 2.
    return std::min(frames_per_chunk, frames - first) * frame_size;
}

uint64_t chunk_limit(unsigned version) {
    if (version < 60)
        return 0x1FF9E00;
    if (version == 60)
        return 0x7FFFF000;
    return 0xFFFFF000;
}

std::optional<RingPlan> plan_ring(uint64_t frames, uint64_t frame_size, unsigned version) {
    if (frame_size == 0)
        return std::nullopt;
    const uint64_t per_chunk = chunk_limit(version) / frame_size;
    if (per_chunk == 0)
        return std::nullopt;
    // Rounds up: below version 60, frames of 8294400 bytes fit 4 to a chunk, so 10 frames need (10
    // + 3) / 4 = 3 chunks.
    return RingPlan{frames, frame_size, per_chunk, (frames + per_chunk - 1) / per_chunk};
}

unsigned system_version() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(&info))
        return 0;
    return info.dwMajorVersion * 10 + info.dwMinorVersion;
}

} // namespace orvsdi
