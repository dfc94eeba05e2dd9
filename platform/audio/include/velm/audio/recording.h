// Test hooks: a sink that records what the devices play.
#pragma once

#include "velm_basetypes.h"
#include "velm_waveformat.h"

#include <vector>

namespace velm::audio {

// On: devices opened from now on play into one recording, whatever VELMORA_AUDIO says, and
// the recording starts empty and released. Off: devices opened later use VELMORA_AUDIO again.
VELM_API void use_recording_sink(bool on);
// Every byte played into the recording so far, after the volume gain.
VELM_API std::vector<BYTE> recorded_bytes();
// While held, a device takes no further sound from its queue (blocks stay queued).
VELM_API void hold_recording(bool hold);
// The format record (its WAVEFORMATEX part) the last device opened on the recording was given;
// all zero when none was opened since use_recording_sink.
VELM_API WAVEFORMATEX recorded_format();

} // namespace velm::audio
