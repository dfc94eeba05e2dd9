// Uncompressed video as the layer's own filters read and write it: the media type's picture
// (RGB8, RGB24, RGB32, YUY2, UYVY in VIDEOINFOHEADER or VIDEOINFOHEADER2) in FFmpeg's terms.
#pragma once

#include <streams.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <array>
#include <cstdint>
#include <optional>

namespace velm::dshow {

struct RawVideo {
    GUID subtype{};
    int width = 0;
    int height = 0;                         // rows, always positive
    bool bottom_up = false;                 // RGB with a positive biHeight
    AVPixelFormat format = AV_PIX_FMT_NONE; // RGB8: GRAY8 with a grey ramp palette, else PAL8
    int stride = 0;                         // bytes of one row, DWORD-aligned
    REFERENCE_TIME frame_time = 0;
    std::array<uint32_t, 256> palette{}; // PAL8 only, as FFmpeg wants it (opaque ARGB)

    size_t image_size() const { return size_t(stride) * size_t(height); }
    // The planes of an image in buffer, top row first (a bottom-up image is walked backwards).
    void planes(BYTE* buffer, uint8_t* data[4], int linesize[4]) const;
};

const BITMAPINFOHEADER* bitmap_header(const AM_MEDIA_TYPE& mt);
REFERENCE_TIME avg_time_per_frame(const AM_MEDIA_TYPE& mt);

// Empty for anything but a well-formed uncompressed type of the five.
std::optional<RawVideo> raw_video_of(const AM_MEDIA_TYPE& mt);

// A VIDEOINFOHEADER type of one of RGB24, RGB32, YUY2, UYVY (RGB bottom-up).
CMediaType make_raw_video_type(const GUID& subtype, int width, int height,
                               REFERENCE_TIME frame_time);

} // namespace velm::dshow
