/*
 * Finds a compressor filter's stream configuration, checks that its capabilities have the audio
 * layout, and reads them one by one into a holder the caller owns.
 */
#include "audio_caps.h"

using velm::com::ComPtr;

ComPtr<IAMStreamConfig> LastStreamConfig(IBaseFilter* filter, HRESULT* enumResult) {
    ComPtr<IEnumPins> pins;
    *enumResult = filter ? filter->EnumPins(pins.put()) : E_POINTER;
    ComPtr<IAMStreamConfig> config;
    if (FAILED(*enumResult) || !pins)
        return config;
    for (ComPtr<IPin> pin; pins->Next(1, pin.put(), nullptr) == S_OK;) {
        ComPtr<IAMStreamConfig> candidate;
        // The loop does not stop at a match, so a later pin replaces an earlier one.
        if (SUCCEEDED(pin->QueryInterface(IID_IAMStreamConfig, candidate.put_void())))
            config = candidate;
    }
    return config;
}

bool HasAudioCaps(IAMStreamConfig* config, int* count) {
    int size = 0;
    *count = 0;
    return config && SUCCEEDED(config->GetNumberOfCapabilities(count, &size)) &&
           size == int(sizeof(AUDIO_STREAM_CONFIG_CAPS));
}

// Call HasAudioCaps first: GetStreamCaps fills caps, which has room for the audio structure alone.
// The returned pointer lies inside *type and dies with it.
const WAVEFORMATEX* ReadWaveCapability(IAMStreamConfig* config, int index, MediaTypeHolder* type) {
    AUDIO_STREAM_CONFIG_CAPS caps;
    if (FAILED(config->GetStreamCaps(index, &type->mt, reinterpret_cast<BYTE*>(&caps))) ||
        !type->mt || type->mt->formattype != FORMAT_WaveFormatEx || !type->mt->pbFormat ||
        type->mt->cbFormat < offsetof(WAVEFORMATEX, cbSize))
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(type->mt->pbFormat);
}
