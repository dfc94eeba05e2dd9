// Gives the audio compressor's output the format chosen in the audio-format dialog.
#include "avi_writer.h"

#include "movie_log.h"

#include <cstring>

namespace {

int RateClass(const WAVEFORMATEX& wf) {
    return int((wf.nAvgBytesPerSec + 1023) / 1024.0) * 8;
}

bool SameClass(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return RateClass(a) == RateClass(b) && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec;
}

struct MediaTypeHolder {
    AM_MEDIA_TYPE* mt = nullptr;
    ~MediaTypeHolder() {
        if (mt)
            DeleteMediaType(mt);
    }
};

} // namespace

void CAviWriter::AudioCompressorConfig(IBaseFilter* compressor) {
    MOVIE_TRACE(u"AudioCompressorConfig -> Enter");
    ComPtr<IEnumPins> pins;
    HRESULT hr = compressor->EnumPins(pins.put());
    if (FAILED(hr) || !pins) {
        MOVIE_TRACE(u"AudioCompressorConfig -> EnumPins faled err=%08X", hr);
        return;
    }
    ComPtr<IAMStreamConfig> config;
    for (ComPtr<IPin> pin; pins->Next(1, pin.put(), nullptr) == S_OK;) {
        ComPtr<IAMStreamConfig> candidate;
        if (SUCCEEDED(pin.query(IID_IAMStreamConfig, &candidate)))
            config = candidate;
    }
    int count = 0, size = 0;
    if (!config || FAILED(config->GetNumberOfCapabilities(&count, &size)) ||
        size != int(sizeof(AUDIO_STREAM_CONFIG_CAPS))) {
        MOVIE_TRACE(u"AudioCompressorConfig -> AUDIO_STREAM_CONFIG_CAPS not equal scc");
        return;
    }
    const WAVEFORMATEX* chosen = g_pAudioCompressFormat.get();
    for (int i = 0; i < count; ++i) {
        MediaTypeHolder type;
        AUDIO_STREAM_CONFIG_CAPS caps;
        if (FAILED(config->GetStreamCaps(i, &type.mt, reinterpret_cast<BYTE*>(&caps))) ||
            !type.mt || type.mt->formattype != FORMAT_WaveFormatEx ||
            type.mt->cbFormat < sizeof(WAVEFORMATEX))
            continue;
        if (!chosen)
            return;
        if (SameClass(*reinterpret_cast<const WAVEFORMATEX*>(type.mt->pbFormat), *chosen)) {
            config->SetFormat(type.mt);
            MOVIE_TRACE(u"AudioCompressorConfig -> found a suitable format");
            return;
        }
    }
    if (!chosen || count == 0)
        return;
    MOVIE_TRACE(u"AudioCompressorConfig -> suitable format can not be found");
    MediaTypeHolder first;
    AUDIO_STREAM_CONFIG_CAPS caps;
    if (FAILED(config->GetStreamCaps(0, &first.mt, reinterpret_cast<BYTE*>(&caps))) || !first.mt)
        return;
    // Only over a block that can hold it and already has the chosen format's tag.
    auto* block = reinterpret_cast<WAVEFORMATEX*>(first.mt->pbFormat);
    if (first.mt->cbFormat < sizeof(WAVEFORMATEX) || block->wFormatTag != chosen->wFormatTag)
        return;
    memcpy(block, chosen, sizeof(WAVEFORMATEX));
    config->SetFormat(first.mt);
}
