// Embedded audio as the card delivers it: blocks of 2,000 stereo samples at 48 kHz,
// little-endian, left and right interleaved, 3 or 2 bytes per sample.
#pragma once

#include "velm/sim/description.h"

#include <cstdint>
#include <vector>

namespace velm::sim {

constexpr unsigned kAudioBlockSamples = 2000;
constexpr unsigned kAudioSampleRate = 48000;

class AudioSource {
public:
    AudioSource(AudioContent content, unsigned tone_hz) : content_(content), tone_hz_(tone_hz) {}

    // Block number block (0 is the first after the machine started); the tone's phase runs on
    // across blocks. Left carries the tone at half of full scale, right its negation.
    const std::vector<uint8_t>& render(uint64_t block, unsigned bytes_per_sample);

    static size_t block_bytes(unsigned bytes_per_sample) {
        return size_t(kAudioBlockSamples) * 2 * bytes_per_sample;
    }

private:
    AudioContent content_;
    unsigned tone_hz_;
    std::vector<uint8_t> block_;
};

} // namespace velm::sim
