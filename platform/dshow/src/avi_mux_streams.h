// What the multiplexer makes of an input's media type: the stream's codec parameters, the time
// base its packets are stamped in and how their times are counted.
#pragma once

#include <dshow.h>

extern "C" {
#include <libavcodec/codec_par.h>
}

#include <array>
#include <cstdint>

namespace velm::dshow {

struct AviStreamInfo {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    bool raw = false;              // uncompressed: every packet is a key frame
    REFERENCE_TIME frame_time = 0; // video: 100-ns units per frame
    int block_align = 0;           // audio: bytes per sample frame (PCM)
    int sample_rate = 0;
    bool palette = false;                // 8-bit video: `colours` go with the first packet
    std::array<uint32_t, 256> colours{}; // 0x00RRGGBB
};

// S_OK and the stream's description (and, when par is given, the codec parameters) for a type the
// multiplexer takes: video in FORMAT_VideoInfo or FORMAT_VideoInfo2 (8-bit with palette, 24- and
// 32-bit RGB, YUY2, UYVY, or a FOURCC libavformat knows), audio in FORMAT_WaveFormatEx (PCM,
// extensible PCM, or a format tag libavformat knows); VFW_E_TYPE_NOT_ACCEPTED otherwise.
HRESULT describe_stream(const AM_MEDIA_TYPE& mt, AviStreamInfo* info,
                        AVCodecParameters* par = nullptr);

} // namespace velm::dshow
