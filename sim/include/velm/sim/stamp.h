// The frame number the card draws into colour bars, read back from a raw frame, so that a test
// can tell which frame a buffer holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velm::sim {

// How a raw buffer holds the picture.
struct RawLayout {
    unsigned pixel_format = 0; // 0 10-bit, 1 8-bit YCrCb 4:2:2, 2 BGR
    unsigned width = 0;
    unsigned height = 0; // lines of the whole frame
    bool interlaced = false;
    unsigned field = 0; // 0: a whole frame; 1 or 2: one field of an interlaced frame
};

// Bytes per line of a raw buffer in pixel_format (0 for an unknown format).
size_t raw_line_bytes(unsigned pixel_format, unsigned width);

// The stamped frame number, or nothing when the buffer carries no readable stamp.
std::optional<uint32_t> read_frame_stamp(const void* raw, size_t size, const RawLayout& layout);

} // namespace velm::sim
