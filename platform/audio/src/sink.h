// Where a device's samples go: ALSA, nothing, or a test recording.
#pragma once

#include "velm_basetypes.h"
#include "velm_waveformat.h"

#include <memory>
#include <string>

namespace velm::audio {

struct PcmFormat {
    unsigned channels = 2;
    unsigned rate = 48000;
    unsigned sample_bytes = 2; // 2: signed 16-bit, 3: signed 24-bit packed; little-endian

    unsigned frame_bytes() const { return channels * sample_bytes; }
};

class Sink {
public:
    virtual ~Sink() = default;
    // Plays whole frames; may block while the device is busy. False when the device failed.
    virtual bool write(const BYTE* data, size_t bytes) = 0;
    // From another thread: make a blocked write return soon.
    virtual void interrupt() {}
    // With no write running: forget what is buffered and not yet played.
    virtual void drop() {}
};

std::unique_ptr<Sink> make_null_sink();
// nullptr when the device cannot be opened with the format; `why` then says why. ALSA's own
// error messages are kept quiet.
std::unique_ptr<Sink> make_alsa_sink(const std::string& device, const PcmFormat& format,
                                     std::string* why = nullptr);
// The recording sink while use_recording_sink is on, else nullptr; `opened` is the record the
// device was opened with.
std::unique_ptr<Sink> make_recording_sink_if_on(const WAVEFORMATEX& opened);

// The sink VELMORA_AUDIO names (see waveOutOpen); nullptr when it cannot be opened. Without a
// default ALSA device the default choice is the null sink, said once on stderr.
std::unique_ptr<Sink> open_sink(const PcmFormat& format, const WAVEFORMATEX& opened);

} // namespace velm::audio
