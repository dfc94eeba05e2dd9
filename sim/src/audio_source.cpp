/*
 * Renders numbered blocks of stereo samples into one reused buffer, so a returned block holds good
 * only until the next render, and takes the tone's position from the block number alone, so blocks
 * may be rendered in any order.
 */
#include "audio_source.h"

#include <cmath>
#include <numbers>

namespace velm::sim {

namespace {

void put_sample(uint8_t* out, int32_t value24, unsigned bytes_per_sample) {
    // Dropping the low 8 bits keeps the sign and the relative level: the peak 4194304 becomes
    // 16384, half of 16-bit full scale.
    int32_t v = bytes_per_sample == 2 ? value24 >> 8 : value24;
    for (unsigned i = 0; i < bytes_per_sample; ++i) {
        out[i] = uint8_t(uint32_t(v) >> (8 * i));
    }
}

} // namespace

const std::vector<uint8_t>& AudioSource::render(uint64_t block, unsigned bytes_per_sample) {
    block_.assign(block_bytes(bytes_per_sample), 0);
    if (content_ != AudioContent::tone) {
        return block_;
    }
    constexpr double kAmplitude = 1 << 22; // half of 24-bit full scale
    // At 1000 Hz, block 1 starts at phase 2,000,000 % 48,000 = 32,000, one step of 1000 after the
    // last sample of block 0.
    uint64_t first = block * kAudioBlockSamples;
    for (unsigned i = 0; i < kAudioBlockSamples; ++i) {
        // Phase from the sample index modulo the rate keeps the argument small and exact.
        uint64_t phase = (first + i) * tone_hz_ % kAudioSampleRate;
        double angle = 2 * std::numbers::pi * double(phase) / kAudioSampleRate;
        auto left = int32_t(std::lround(kAmplitude * std::sin(angle)));
        uint8_t* frame = block_.data() + size_t(i) * 2 * bytes_per_sample;
        put_sample(frame, left, bytes_per_sample);
        put_sample(frame + bytes_per_sample, -left, bytes_per_sample);
    }
    return block_;
}

} // namespace velm::sim
