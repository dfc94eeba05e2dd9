/*
 * Scales interleaved 16- or 24-bit samples in place, widening each to 32 bits, multiplying it by
 * its channel's gain and storing it in its old width.
 */
#include "gain.h"

namespace velm::audio {
namespace {

int32_t load(const BYTE* p, unsigned size) {
    if (size == 2)
        return int16_t(uint16_t(p[0] | p[1] << 8));
    int32_t v = p[0] | p[1] << 8 | p[2] << 16;
    return v << 8 >> 8; // sign of bit 23
}

void store(BYTE* p, unsigned size, int32_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    if (size == 3)
        p[2] = BYTE(v >> 16);
}

} // namespace

void apply_gain(BYTE* samples, size_t bytes, const PcmFormat& format, DWORD volume) {
    if (volume == 0xFFFFFFFF)
        return;
    const unsigned size = format.sample_bytes;
    const uint32_t gain[2] = {LOWORD(volume), HIWORD(volume)};
    const size_t count = bytes / size;
    for (size_t i = 0; i < count; ++i) {
        BYTE* p = samples + i * size;
        const uint32_t g = gain[format.channels == 2 ? i % 2 : 0];
        // The 64-bit product cannot overflow, and the shift rounds down: with g 0x8000, -3 becomes
        // -2 and 3 becomes 1.
        if (g != 0xFFFF)
            store(p, size, int32_t((int64_t(load(p, size)) * g) >> 16));
    }
}

} // namespace velm::audio
