// The formats a device accepts.
#pragma once

#include "sink.h"

#include "mmsystem.h"

#include <optional>

namespace velm::audio {

// The PCM format of a WAVEFORMATEX or WAVEFORMATEXTENSIBLE record; nullopt for any other.
std::optional<PcmFormat> pcm_format_of(const WAVEFORMATEX& format);

} // namespace velm::audio
