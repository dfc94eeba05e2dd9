// How a frame ring is cut into the chunks that are registered with the driver one request each:
// a chunk holds whole frames and stays below a byte limit that depends on the system version.
// Sizes are 64-bit so that large rings cannot wrap.
#pragma once

#include <cstdint>
#include <optional>

namespace orvsdi {

struct RingPlan {
    uint64_t frames;           // frames in the ring
    uint64_t frame_size;       // bytes per frame
    uint64_t frames_per_chunk; // every chunk but the last holds this many
    uint64_t chunks;

    uint64_t bytes() const { return frames * frame_size; }
    uint64_t chunk_offset(uint64_t chunk) const { return chunk * frames_per_chunk * frame_size; }
    uint64_t chunk_bytes(uint64_t chunk) const;
};

// The largest chunk the system takes for a version written as major x 10 + minor.
uint64_t chunk_limit(unsigned version);

// The plan of a ring, or nothing when a single frame exceeds the chunk limit.
std::optional<RingPlan> plan_ring(uint64_t frames, uint64_t frame_size, unsigned version);

// The running system's version as major x 10 + minor.
unsigned system_version();

} // namespace orvsdi
