// The audio compressors: one transform filter class over the libavcodec audio encoders the
// layer lists, taking 16- or 24-bit PCM at 48 kHz; the output format is picked through the
// output pin's IAMStreamConfig among capabilities per rate, channels and bit rate.
#pragma once

#include "compressor.h"

namespace velm::dshow {

struct AudioCodecInfo {
    LPCWSTR name;
    const char* encoder;
    WORD format_tag;
    std::initializer_list<int> bit_rates; // kbit/s; empty for a rate fixed by the format
    int default_bit_rate;                 // kbit/s
    GUID clsid;
};

// A new filter with one reference; null when libavcodec lacks the encoder.
IBaseFilter* make_audio_compressor(const AudioCodecInfo& info);

} // namespace velm::dshow
