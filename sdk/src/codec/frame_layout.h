// Geometry of raw frames and decoded images: line lengths, minimum strides and the order in
// which source lines land in the output when fields are woven.
#pragma once

#include "ORVSDI.h"

#include <cstdint>

namespace orvsdi {

// Bytes per output pixel of output codes 0, 1 and 2 (16-bit YCrCb, 8-bit YCrCb, BGR).
int output_pixel_bytes(DWORD out_code);

// Width x bytes per pixel rounded up to a multiple of 4.
int minimum_stride(int width, DWORD out_code);

// Bytes of one raw line of a pixel format.
uint64_t raw_line_bytes(int width, DWORD pixel_format);

// The picture a buffer holds: a single field of an interlaced input is a progressive picture
// of Height / 2 lines.
struct Picture {
    int width = 0;
    int lines = 0;
    bool interlaced = false;
};
Picture picture_of(const ORVSDI_CameraData& cd);

// Source lines and the output line each one goes to.
struct LineMap {
    int64_t source_lines = 0;
    int64_t first_field = 0; // source lines of field 1; 0 for progressive input
    int64_t out_line(int64_t i) const {
        if (first_field == 0)
            return i;
        return i < first_field ? 2 * i : 2 * (i - first_field) + 1;
    }
};

// Field 1 holds ceil(lines / 2) source lines (unpacking and conversion).
LineMap converted_lines(const Picture& p);
// Field 1 holds lines / 2 source lines and field 2 as many (copies; for an odd count the last
// output line is not written).
LineMap copied_lines(const Picture& p);

} // namespace orvsdi
