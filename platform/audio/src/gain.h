// The software volume: a gain per channel on interleaved little-endian samples.
#pragma once

#include "sink.h"

namespace velm::audio {

// volume: low word left (and mono), high word right; 0xFFFF leaves samples unchanged,
// any other g scales them by g / 65536, rounded down.
void apply_gain(BYTE* samples, size_t bytes, const PcmFormat& format, DWORD volume);

} // namespace velm::audio
