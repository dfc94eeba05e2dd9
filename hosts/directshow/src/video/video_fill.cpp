// One frame into one sample, by the connection's type: rows copied (YUY2), byte pairs swapped
// (UYVY), decoded bottom-up (RGB24) or widened to four bytes bottom-up (RGB32). Interlaced frames
// hold field 1 then field 2 and are woven. Only the bytes no row writes are cleared.
#include "video.h"

#include <algorithm>
#include <cstring>

namespace {

// The raw row that picture row r comes from.
long SourceRow(long r, long height, bool interlaced) {
    if (!interlaced)
        return r;
    return (r % 2 == 0) ? r / 2 : (height + 1) / 2 + r / 2;
}

void SwapPairs(BYTE* out, const BYTE* in, long bytes) {
    for (long i = 0; i + 1 < bytes; i += 2) {
        out[i] = in[i + 1];
        out[i + 1] = in[i];
    }
}

void WidenPixels(BYTE* out, const BYTE* in, long pixels) {
    for (long i = 0; i < pixels; ++i) {
        out[4 * i] = in[3 * i];
        out[4 * i + 1] = in[3 * i + 1];
        out[4 * i + 2] = in[3 * i + 2];
        out[4 * i + 3] = 0;
    }
}

} // namespace

void CVelmStream::Fill(const ORVSDI_FrameInfo& frame, BYTE* out, long length, long row) {
    const ORVSDI_CameraStatus& status = m_CameraData.CameraStatus;
    const long width = status.Width, height = status.Height;
    const bool interlaced = status.Mode == CAMERA_MODE_INTERLACED;
    const BYTE* raw = static_cast<const BYTE*>(frame.lpRawBuffer);
    const long raw_bytes = m_CameraData.PixelFormat == PIXEL_FORMAT_RGB_24BIT ? 3 : 2;
    const long source_stride = ((width * raw_bytes * 8 + 31) / 32) * 4;
    // Bytes each row writes from its start; the rest of the row is cleared.
    long written = 0;
    switch (m_fill) {
    case VideoFill::YUY2:
        written = source_stride;
        for (long r = 0; r < height; ++r)
            std::memcpy(out + r * row, raw + SourceRow(r, height, interlaced) * source_stride,
                        size_t(source_stride));
        break;
    case VideoFill::UYVY:
        written = source_stride;
        for (long r = 0; r < height; ++r)
            SwapPairs(out + r * row, raw + SourceRow(r, height, interlaced) * source_stride,
                      source_stride);
        break;
    case VideoFill::RGB24: {
        const long raw_size = long(frame.dwRawSize);
        if (std::abs(raw_size - length) > 4096) {
            std::memset(out, 0, size_t(length));
            return;
        }
        written = width * 3;
        INT stride = -INT(row);
        ORVSDI_CameraData data = m_CameraData;
        if (ORVSDI_Decode(&data, raw, out + (height - 1) * row, &stride, PIXEL_FORMAT_RGB_24BIT,
                          nullptr, nullptr) != ORVSDI_STATUS_OK)
            written = 0;
        break;
    }
    case VideoFill::RGB32: {
        const long pixels = std::min(width, row / 4);
        written = pixels * 4;
        for (long r = 0; r < height; ++r)
            WidenPixels(out + (height - 1 - r) * row,
                        raw + SourceRow(r, height, interlaced) * source_stride, pixels);
        break;
    }
    }
    if (written < row)
        for (long r = 0; r < height; ++r)
            std::memset(out + r * row + written, 0, size_t(row - written));
    if (height * row < length)
        std::memset(out + height * row, 0, size_t(length - height * row));
}
