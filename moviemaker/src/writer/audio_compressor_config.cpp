// Gives the audio compressor's output the format chosen in the audio-format dialog.
#include "avi_writer.h"

#include "audio_caps.h"
#include "movie_log.h"

#include <cstring>

namespace {

// Sets the compressor's output to the first offered format whose rate, channel count and sampling
// frequency equal those chosen. If none matches, the chosen values are written over the first
// offered format, provided the format tags agree. MakeCaptureGraph calls this once the compressor
// is connected on both sides. No failure is returned: on an early exit the compressor just keeps
// the format it had.
int RateClass(const WAVEFORMATEX& wf) {
    return KiloBytesPerSecond(wf) * 8;
}

bool SameClass(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return RateClass(a) == RateClass(b) && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec;
}

} // namespace

void CAviWriter::AudioCompressorConfig(IBaseFilter* compressor) {
    MOVIE_TRACE(u"AudioCompressorConfig -> Enter");
    HRESULT hr = S_OK;
    ComPtr<IAMStreamConfig> config = LastStreamConfig(compressor, &hr);
    if (FAILED(hr)) {
        MOVIE_TRACE(u"AudioCompressorConfig -> EnumPins faled err=%08X", hr);
        return;
    }
    int count = 0;
    if (!HasAudioCaps(config.get(), &count)) {
        MOVIE_TRACE(u"AudioCompressorConfig -> AUDIO_STREAM_CONFIG_CAPS not equal scc");
        return;
    }
    const WAVEFORMATEX* chosen = g_pAudioCompressFormat.get();
    for (int i = 0; i < count; ++i) {
        MediaTypeHolder type;
        const WAVEFORMATEX* offered = ReadWaveCapability(config.get(), i, &type);
        if (!offered)
            continue;
        // Without a choice from the dialog the compressor's own format stands.
        if (!chosen)
            return;
        if (SameClass(*offered, *chosen)) {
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
    // Replaces only the fixed part; codec bytes that follow it stay as the compressor offered
    // them.
    memcpy(block, chosen, sizeof(WAVEFORMATEX));
    config->SetFormat(first.mt);
}
