// Reading an audio compressor's output capabilities: the stream configuration of its last pin
// that has one, and capability media types held until the scope ends.
#pragma once

#include "velm/com/ptr.h"

#include "changed_source/changed_source.h"

// A media type from IAMStreamConfig, freed when the holder goes.
struct MediaTypeHolder {
    MediaTypeHolder() = default;
    MediaTypeHolder(const MediaTypeHolder&) = delete;
    MediaTypeHolder& operator=(const MediaTypeHolder&) = delete;
    ~MediaTypeHolder() {
        if (mt)
            DeleteMediaType(mt);
    }
    AM_MEDIA_TYPE* mt = nullptr;
};

// The stream configuration of the filter's last pin that offers one, or null; *enumResult gets
// the result of EnumPins.
velm::com::ComPtr<IAMStreamConfig> LastStreamConfig(IBaseFilter* filter, HRESULT* enumResult);

// True when the configuration describes its capabilities as AUDIO_STREAM_CONFIG_CAPS.
bool HasAudioCaps(IAMStreamConfig* config, int* count);

// Capability `index` into *type; its wave format (whose first 16 bytes at least are present),
// or null when the call fails or the format is not FORMAT_WaveFormatEx.
const WAVEFORMATEX* ReadWaveCapability(IAMStreamConfig* config, int index, MediaTypeHolder* type);

// The format's data rate in kB/s, rounded up: the dialog's lines and the rate class that
// AudioCompressorConfig matches (8 x this value, in kbps).
inline int KiloBytesPerSecond(const WAVEFORMATEX& wf) {
    return int((wf.nAvgBytesPerSec + 1023) / 1024.0);
}
