/*
 * Reduces a wave format record to channels, rate and sample width, refusing what the sinks cannot
 * take. The tag decides whether the extensible tail is read as well.
 */
#include "wave_format.h"

#include <cstring>

namespace velm::audio {
namespace {

constexpr WORD kTagPcm = 0x0001;
constexpr WORD kTagExtensible = 0xFFFE;
constexpr WORD kExtensibleExtra = 22;
// The extensible record's tail, after the 18-byte WAVEFORMATEX.
#pragma pack(push, 1)
struct ExtensibleTail {
    WORD valid_bits;
    DWORD channel_mask;
    GUID sub_format;
};
#pragma pack(pop)
static_assert(sizeof(ExtensibleTail) == kExtensibleExtra);
constexpr GUID kSubFormatPcm = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

bool extensible_pcm(const WAVEFORMATEX& format) {
    // cbSize counts the bytes behind the base record; with fewer than 22 the tail must not be
    // read.
    if (format.cbSize < kExtensibleExtra)
        return false;
    ExtensibleTail tail;
    std::memcpy(&tail, reinterpret_cast<const BYTE*>(&format) + sizeof(WAVEFORMATEX), sizeof tail);
    // All bits of a sample must be valid: 20 valid bits in a 24-bit sample are refused.
    return std::memcmp(&tail.sub_format, &kSubFormatPcm, sizeof(GUID)) == 0 &&
           tail.valid_bits == format.wBitsPerSample;
}

} // namespace

std::optional<PcmFormat> pcm_format_of(const WAVEFORMATEX& format) {
    if (format.wFormatTag != kTagPcm &&
        !(format.wFormatTag == kTagExtensible && extensible_pcm(format)))
        return std::nullopt;
    if ((format.wBitsPerSample != 16 && format.wBitsPerSample != 24) ||
        (format.nChannels != 1 && format.nChannels != 2) || format.nSamplesPerSec == 0)
        return std::nullopt;
    PcmFormat pcm{format.nChannels, format.nSamplesPerSec, format.wBitsPerSample / 8u};
    // Frames must be packed: 24-bit stereo needs a block of 6 bytes, so samples padded to 4 bytes,
    // a block of 8, are refused.
    if (format.nBlockAlign != pcm.frame_bytes())
        return std::nullopt;
    return pcm;
}

} // namespace velm::audio
