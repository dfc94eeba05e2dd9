// The video compressors: one transform filter class over the libavcodec video encoders the
// layer lists, set apart by a description.
#pragma once

#include "compressor.h"

namespace velm::dshow {

enum class CompressorDialog { none, vfw_config, settings_page };

struct VideoCodecInfo {
    LPCWSTR name;        // the friendly name
    const char* encoder; // libavcodec's encoder name
    bool lossless;       // bit-exact; no quality setting
    bool temporal;       // has predicted frames, so a key-frame rate
    double default_quality;
    long default_key_frame_rate;
    CompressorDialog dialog;
    GUID clsid;
};

// {F0E7FCE9-3D2A-45ED-AD1A-83386A22BD21}: the settings page of the MPEG-4 and H.264 compressors.
DEFINE_GUID(CLSID_VelmCompressorSettingsPage, 0xF0E7FCE9, 0x3D2A, 0x45ED, 0xAD, 0x1A, 0x83, 0x38,
            0x6A, 0x22, 0xBD, 0x21);

// A new filter with one reference; null when libavcodec lacks the encoder.
IBaseFilter* make_video_compressor(const VideoCodecInfo& info);

// The FOURCC a stream of the encoder's output carries for the encoder's pixel format.
DWORD video_fourcc(const char* encoder, AVPixelFormat format);

} // namespace velm::dshow
