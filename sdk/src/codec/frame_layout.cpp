/*
 * Computes the line sizes and line orders that the decoder and the code clearing its leftovers
 * must agree on.
 */
#include "frame_layout.h"
#include "unpack10.h"

namespace orvsdi {

int output_pixel_bytes(DWORD out_code) {
    // There is no range check: out_code must be 0 to 2, which decode_image ensures before it asks.
    static constexpr int kBytes[3] = {4, 2, 3};
    return kBytes[out_code];
}

int minimum_stride(int width, DWORD out_code) {
    // Width 5 in BGR needs 15 bytes, rounded up to 16.
    return (width * output_pixel_bytes(out_code) + 3) & ~3;
}

uint64_t raw_line_bytes(int width, DWORD pixel_format) {
    const uint64_t w = static_cast<uint64_t>(width);
    switch (pixel_format) {
    case PIXEL_FORMAT_YCRCB_20BIT:
        return 8 * words_per_line_10(width);
    case PIXEL_FORMAT_YCRCB_16BIT:
        return (2 * w + 3) & ~uint64_t{3};
    default:
        return (3 * w + 3) & ~uint64_t{3};
    }
}

Picture picture_of(const ORVSDI_CameraData& cd) {
    Picture p;
    p.width = cd.CameraStatus.Width;
    p.lines = cd.CameraStatus.Height;
    p.interlaced = cd.CameraStatus.Mode == CAMERA_MODE_INTERLACED;
    if (p.interlaced && cd.TransferMode == TRANSFER_FIELDS) {
        // The lines of a lone field follow each other, so weaving is switched off along with the
        // halving.
        p.lines /= 2;
        p.interlaced = false;
    }
    return p;
}

LineMap converted_lines(const Picture& p) {
    return {p.lines, p.interlaced ? (p.lines + 1) / 2 : 0};
}

LineMap copied_lines(const Picture& p) {
    if (!p.interlaced)
        return {p.lines, 0};
    return {2 * (p.lines / 2), p.lines / 2};
}

} // namespace orvsdi
