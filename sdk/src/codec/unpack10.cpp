#include "unpack10.h"
#include "vector_level.h"

#include <cstring>
// GCC 12's AVX-512 headers start some intrinsics from an undefined register and then warn
// about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace orvsdi {

namespace {

constexpr size_t kBlockWords = 8;                 // 64 bytes in
constexpr size_t kBlockSamples = 6 * kBlockWords; // 48 samples out

void unpack_words_scalar(const uint8_t* line, size_t first_sample, size_t samples, uint8_t* dst) {
    for (size_t s = first_sample; s < samples; ++s) {
        uint64_t word;
        std::memcpy(&word, line + 8 * (s / 6), sizeof word);
        const auto v = static_cast<uint16_t>((word >> (10 * (s % 6))) & 1023);
        std::memcpy(dst + 2 * s, &v, sizeof v);
    }
}

// Byte pairs and left shifts that move eight samples of a 16-byte window into 16-bit lanes.
// A window starts on a word and its first sample is sample `first` (0, 2 or 4) of that word.
struct WindowPattern {
    int8_t bytes[16];
    int16_t multipliers[8];
};

constexpr WindowPattern window_pattern(int first) {
    WindowPattern p{};
    for (int i = 0; i < 8; ++i) {
        const int t = first + i;
        const int bit = t < 6 ? 10 * t : 64 + 10 * (t - 6);
        p.bytes[2 * i] = static_cast<int8_t>(bit / 8);
        p.bytes[2 * i + 1] = static_cast<int8_t>(bit / 8 + 1);
        p.multipliers[i] = static_cast<int16_t>(1 << (6 - bit % 8));
    }
    return p;
}

constexpr WindowPattern kWindow[3] = {window_pattern(0), window_pattern(2), window_pattern(4)};

__attribute__((target("avx2"))) __m256i lanes(const WindowPattern& lo, const WindowPattern& hi,
                                              bool multipliers) {
    __m128i a, b;
    if (multipliers) {
        a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo.multipliers));
        b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi.multipliers));
    } else {
        a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo.bytes));
        b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi.bytes));
    }
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

__attribute__((target("avx2"))) inline __m256i load_windows(const uint8_t* lo, const uint8_t* hi) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

__attribute__((target("avx2"))) inline __m256i extract(__m256i window, __m256i bytes,
                                                       __m256i multipliers) {
    // Gather the two bytes of each sample, move its top bit to bit 15, then down to bit 9.
    const __m256i pairs = _mm256_shuffle_epi8(window, bytes);
    return _mm256_srli_epi16(_mm256_mullo_epi16(pairs, multipliers), 6);
}

// Windows of a block of eight words: 0-15, 8-23, 16-31 (samples 0-23) and the same 32 bytes on.
__attribute__((target("avx2"))) size_t unpack_blocks_avx2(const uint8_t* line, size_t samples,
                                                          uint8_t* dst) {
    const __m256i bytes01 = lanes(kWindow[0], kWindow[1], false);
    const __m256i bytes20 = lanes(kWindow[2], kWindow[0], false);
    const __m256i bytes12 = lanes(kWindow[1], kWindow[2], false);
    const __m256i mul01 = lanes(kWindow[0], kWindow[1], true);
    const __m256i mul20 = lanes(kWindow[2], kWindow[0], true);
    const __m256i mul12 = lanes(kWindow[1], kWindow[2], true);
    size_t s = 0;
    for (; s + kBlockSamples <= samples; s += kBlockSamples) {
        const uint8_t* in = line + 8 * (s / 6);
        __m256i* out = reinterpret_cast<__m256i*>(dst + 2 * s);
        _mm256_storeu_si256(out, extract(load_windows(in, in + 8), bytes01, mul01));
        _mm256_storeu_si256(out + 1, extract(load_windows(in + 16, in + 32), bytes20, mul20));
        _mm256_storeu_si256(out + 2, extract(load_windows(in + 40, in + 48), bytes12, mul12));
    }
    return s;
}

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Byte pairs and right shifts that move the 48 samples of a block into 16-bit lanes: samples
// 0-31 in the first table, 32-47 in the first half of the second.
struct BlockPattern {
    alignas(64) uint8_t bytes[2][64];
    alignas(64) uint16_t shifts[2][32];
};

constexpr BlockPattern block_pattern() {
    BlockPattern p{};
    for (int s = 0; s < 48; ++s) {
        const int bit = 64 * (s / 6) + 10 * (s % 6);
        const int half = s / 32, lane = s % 32;
        p.bytes[half][2 * lane] = static_cast<uint8_t>(bit / 8);
        p.bytes[half][2 * lane + 1] = static_cast<uint8_t>(bit / 8 + 1);
        p.shifts[half][lane] = static_cast<uint16_t>(bit % 8);
    }
    return p;
}

constexpr BlockPattern kBlock = block_pattern();

// The 48 samples of a block: 0-31 in `lo`, 32-47 in the first half of `hi`.
AVX512 inline void unpack_block(__m512i in, const __m512i (&bytes)[2], const __m512i (&shifts)[2],
                                __m512i& lo, __m512i& hi) {
    const __m512i mask = _mm512_set1_epi16(1023);
    lo =
        _mm512_and_si512(_mm512_srlv_epi16(_mm512_permutexvar_epi8(bytes[0], in), shifts[0]), mask);
    hi =
        _mm512_and_si512(_mm512_srlv_epi16(_mm512_permutexvar_epi8(bytes[1], in), shifts[1]), mask);
}

// Every sample: whole blocks, then the last words of the line.
AVX512 size_t unpack_blocks_avx512(const uint8_t* line, size_t samples, uint8_t* dst) {
    const auto& [bytes, shifts] = kBlock;
    const __m512i byte_pairs[2] = {_mm512_load_si512(bytes[0]), _mm512_load_si512(bytes[1])};
    const __m512i right_shifts[2] = {_mm512_load_si512(shifts[0]), _mm512_load_si512(shifts[1])};
    __m512i lo, hi;
    size_t s = 0;
    for (; s + kBlockSamples <= samples; s += kBlockSamples) {
        unpack_block(_mm512_loadu_si512(line + 8 * (s / 6)), byte_pairs, right_shifts, lo, hi);
        _mm512_storeu_si512(dst + 2 * s, lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * s + 64),
                            _mm512_castsi512_si256(hi));
    }
    if (s < samples) {
        // Through a copy: plain copies rather than masked loads and stores, which the address
        // sanitizer checks lane by lane.
        const size_t left = samples - s;
        alignas(64) uint8_t in[64] = {};
        alignas(64) uint16_t out[kBlockSamples];
        std::memcpy(in, line + 8 * (s / 6), 8 * ((left + 5) / 6));
        unpack_block(_mm512_load_si512(in), byte_pairs, right_shifts, lo, hi);
        _mm512_store_si512(out, lo);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + 32), _mm512_castsi512_si256(hi));
        std::memcpy(dst + 2 * s, out, 2 * left);
    }
    return samples;
}

} // namespace

void unpack_line_10(const uint8_t* line, size_t samples, uint8_t* dst) {
    size_t done = 0;
    switch (vector_level()) {
    case VectorLevel::Avx512:
        done = unpack_blocks_avx512(line, samples, dst);
        break;
    case VectorLevel::Avx2:
        done = unpack_blocks_avx2(line, samples, dst);
        break;
    case VectorLevel::Scalar:
        break;
    }
    unpack_words_scalar(line, done, samples, dst);
}

} // namespace orvsdi
