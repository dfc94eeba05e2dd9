/*
 * Turns two fixed tables of encoders into device descriptions for whichever compressor category is
 * asked for. A row becomes a device if libavcodec has its encoder, and the filter itself is not
 * built until the device is bound. The descriptions keep references to the rows, which works
 * because the tables have static storage. A category other than these two gives an empty list.
 */
#include "catalogue.h"
#include "audio_compressor.h"
#include "video_compressor.h"

namespace velm::dshow {
namespace {

constexpr WORD kWaveFormatAc3 = 0x2000;

// {EC833B7E-7A40-449A-8FF5-B45E8B70BDxx}, xx the row
constexpr GUID video_clsid(BYTE row) {
    // The row number is the GUID's last byte, so row 6 ends in 70BD06. A compressor's identity
    // follows this number and not its place in the table, so an entry must keep its number when
    // rows are moved.
    return {0xEC833B7E, 0x7A40, 0x449A, {0x8F, 0xF5, 0xB4, 0x5E, 0x8B, 0x70, 0xBD, row}};
}
// {FE866065-70F8-4DC7-A8E0-F0EE564738xx}, xx the row
constexpr GUID audio_clsid(BYTE row) {
    return {0xFE866065, 0x70F8, 0x4DC7, {0xA8, 0xE0, 0xF0, 0xEE, 0x56, 0x47, 0x38, row}};
}

const VideoCodecInfo kVideo[] = {
    {u"MJPEG", "mjpeg", false, false, 0.85, 1, CompressorDialog::vfw_config, video_clsid(1)},
    {u"FFV1", "ffv1", true, false, 0, 1, CompressorDialog::none, video_clsid(2)},
    {u"HuffYUV", "huffyuv", true, false, 0, 1, CompressorDialog::none, video_clsid(3)},
    {u"Ut Video", "utvideo", true, false, 0, 1, CompressorDialog::none, video_clsid(4)},
    {u"MPEG-4 Part 2", "mpeg4", false, true, 0.85, 12, CompressorDialog::settings_page,
     video_clsid(5)},
    {u"H.264", "libx264", false, true, 0.55, 250, CompressorDialog::settings_page, video_clsid(6)},
};

const AudioCodecInfo kAudio[] = {
    {u"PCM", "pcm_s16le", WAVE_FORMAT_PCM, {}, 0, audio_clsid(1)},
    {u"CCITT A-Law", "pcm_alaw", WAVE_FORMAT_ALAW, {}, 0, audio_clsid(2)},
    {u"CCITT u-Law", "pcm_mulaw", WAVE_FORMAT_MULAW, {}, 0, audio_clsid(3)},
    {u"IMA ADPCM", "adpcm_ima_wav", WAVE_FORMAT_IMA_ADPCM, {}, 0, audio_clsid(4)},
    {u"MS ADPCM", "adpcm_ms", WAVE_FORMAT_ADPCM, {}, 0, audio_clsid(5)},
    {u"MPEG Layer-2",
     "mp2",
     WAVE_FORMAT_MPEG,
     {64, 96, 128, 160, 192, 224, 256, 320, 384},
     192,
     audio_clsid(6)},
    {u"MPEG Layer-3",
     "libmp3lame",
     WAVE_FORMAT_MPEGLAYER3,
     {64, 96, 128, 160, 192, 256, 320},
     128,
     audio_clsid(7)},
    {u"AC-3", "ac3", kWaveFormatAc3, {96, 128, 192, 256, 384, 448}, 192, audio_clsid(8)},
};

template <class Info, class Make>
void add(std::vector<DeviceDescription>& out, const Info& info, Make make) {
    if (!avcodec_find_encoder_by_name(info.encoder))
        return;
    // The lambda outlives this call, so the row it captures by reference must live as long as the
    // description does.
    out.push_back({info.name, std::nullopt, [&info, make](REFIID riid, void** ppv) {
                       IBaseFilter* filter = make(info);
                       if (!filter)
                           return E_FAIL;
                       // The maker hands over one reference. On success QueryInterface adds the
                       // caller's own and the Release leaves just that one; when the interface is
                       // refused, the Release destroys the filter.
                       HRESULT hr = filter->QueryInterface(riid, ppv);
                       filter->Release();
                       return hr;
                   }});
}

} // namespace

std::vector<DeviceDescription> builtin_compressors(REFCLSID category) {
    std::vector<DeviceDescription> out;
    if (category == CLSID_VideoCompressorCategory)
        for (const auto& info : kVideo)
            add(out, info, make_video_compressor);
    if (category == CLSID_AudioCompressorCategory)
        for (const auto& info : kAudio)
            add(out, info, make_audio_compressor);
    return out;
}

} // namespace velm::dshow
