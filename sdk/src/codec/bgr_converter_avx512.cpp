// The AVX-512 form of the vector conversion (see bgr_converter_avx2.cpp): thirty-two pixels at
// once. The chroma products are computed once per pair and the luma product once per pixel when
// the three gains are equal (once without the gain when they are 1, as a product by 1 is exact).
// The offsets are folded into the chroma terms, and the sums are saturated to bytes before the
// clip limits, which gives the same bytes as clipping the 32-bit sums.
#include "bgr_converter.h"

#include <cstring>

// GCC 12's AVX-512 headers start some intrinsics from an undefined register and then warn
// about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace orvsdi {

namespace {

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// How the luma products of the three channels relate.
enum class Gains { Any, Equal, Unit };

struct Pattern {
    alignas(64) uint8_t bytes[64];
};

// Byte lanes of 32-bit values taken from 64 bytes of 8-bit samples (Y0, Cb, Y1, Cr): the luma
// of pixels 0-15 and 16-31, and the Cb and Cr of the 16 pairs.
constexpr Pattern sample_pattern(int first, int step) {
    Pattern p{};
    for (int lane = 0; lane < 16; ++lane)
        p.bytes[4 * lane] = static_cast<uint8_t>(first + step * lane);
    return p;
}

// Word lanes of 32-bit values taken from 64 16-bit samples: the Cb or the Cr of the 16 pairs.
constexpr Pattern chroma_word_pattern(int first) {
    Pattern p{};
    for (int lane = 0; lane < 16; ++lane)
        p.bytes[4 * lane] = static_cast<uint8_t>(first + 4 * lane);
    return p;
}

// After the saturating packs, byte j of 128-bit lane L holds pixel 4L + j (j < 4) or
// 16 + 4L + j - 4 (j < 8); the blue-green vector holds green 8 bytes further on, and the red
// vector is the second source (64 on). Output byte o is channel o % 3 of pixel o / 3.
constexpr Pattern output_pattern(int first) {
    Pattern p{};
    for (int o = 0; o < 64; ++o) {
        const int pixel = (first + o) / 3, channel = (first + o) % 3;
        const int lane = (pixel % 16) / 4, j = pixel % 4 + (pixel < 16 ? 0 : 4);
        const int at = 16 * lane + j;
        p.bytes[o] = static_cast<uint8_t>(channel == 0 ? at : channel == 1 ? at + 8 : 64 + at);
    }
    return p;
}

constexpr Pattern kLumaLow = sample_pattern(0, 2), kLumaHigh = sample_pattern(32, 2);
constexpr Pattern kCb = sample_pattern(1, 4), kCr = sample_pattern(3, 4);
constexpr Pattern kCbWords = chroma_word_pattern(1), kCrWords = chroma_word_pattern(3);
constexpr Pattern kOut0 = output_pattern(0), kOut1 = output_pattern(64);

constexpr __mmask64 kDwordLowBytes = 0x1111111111111111ull;
constexpr __mmask32 kDwordLowWords = 0x55555555u;

struct Vectors {
    __m512i y_off, cr_off, cb_off;
    __m512i r_off, g_off, b_off;
    __m512 y1, r1, g1, g2, b1;
    __m512 r_gain, g_gain, b_gain;
    __m128i shift;
    __m512i luma_low, luma_high, cb, cr, cb_words, cr_words;
    __m512i pair_low, pair_high; // pair p to pixels 2p and 2p + 1
    __m512i out0, out1;
    __m512i bg_min, bg_max, r_min, r_max;
};

AVX512 __m512i pattern(const Pattern& p) {
    return _mm512_load_si512(p.bytes);
}

// 16 bytes: 8 of `a`, then 8 of `b`, in every 128-bit lane.
AVX512 __m512i lane_halves(uint8_t a, uint8_t b) {
    const auto eight = [](uint8_t x) { return static_cast<long long>(0x0101010101010101ull * x); };
    return _mm512_set4_epi64(eight(b), eight(a), eight(b), eight(a));
}

AVX512 Vectors load_vectors(const BgrConverter& c) {
    const ORVSDI_CSC& k = c.csc;
    Vectors v;
    v.y_off = _mm512_set1_epi32(c.offsets.y);
    v.cr_off = _mm512_set1_epi32(c.offsets.cr);
    v.cb_off = _mm512_set1_epi32(c.offsets.cb);
    v.r_off = _mm512_set1_epi32(k.RedOffset);
    v.g_off = _mm512_set1_epi32(k.GreenOffset);
    v.b_off = _mm512_set1_epi32(k.BlueOffset);
    v.y1 = _mm512_set1_ps(k.Y1);
    v.r1 = _mm512_set1_ps(k.R1);
    v.g1 = _mm512_set1_ps(k.G1);
    v.g2 = _mm512_set1_ps(k.G2);
    v.b1 = _mm512_set1_ps(k.B1);
    v.r_gain = _mm512_set1_ps(k.RedGain);
    v.g_gain = _mm512_set1_ps(k.GreenGain);
    v.b_gain = _mm512_set1_ps(k.BlueGain);
    v.shift = _mm_cvtsi32_si128(c.shift);
    v.luma_low = pattern(kLumaLow);
    v.luma_high = pattern(kLumaHigh);
    v.cb = pattern(kCb);
    v.cr = pattern(kCr);
    v.cb_words = pattern(kCbWords);
    v.cr_words = pattern(kCrWords);
    v.pair_low = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    v.pair_high = _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    v.out0 = pattern(kOut0);
    v.out1 = pattern(kOut1);
    v.bg_min = lane_halves(k.BMin, k.GMin);
    v.bg_max = lane_halves(k.BMax, k.GMax);
    v.r_min = _mm512_set1_epi8(static_cast<char>(k.RMin));
    v.r_max = _mm512_set1_epi8(static_cast<char>(k.RMax));
    return v;
}

// The samples of 16 pairs as 32-bit lanes.
struct Group {
    __m512i y_low, y_high; // luma of pixels 0-15 and 16-31
    __m512i cb, cr;        // chroma of pairs 0-15
};

AVX512 inline Group load_group(const Vectors& v, const uint8_t* s) {
    const __m512i in = _mm512_loadu_si512(s);
    return {_mm512_maskz_permutexvar_epi8(kDwordLowBytes, v.luma_low, in),
            _mm512_maskz_permutexvar_epi8(kDwordLowBytes, v.luma_high, in),
            _mm512_maskz_permutexvar_epi8(kDwordLowBytes, v.cb, in),
            _mm512_maskz_permutexvar_epi8(kDwordLowBytes, v.cr, in)};
}

AVX512 inline Group load_group(const Vectors& v, const uint16_t* s) {
    const __m512i a = _mm512_loadu_si512(s), b = _mm512_loadu_si512(s + 32);
    const __m512i low_words = _mm512_set1_epi32(0xFFFF);
    return {_mm512_and_si512(a, low_words), _mm512_and_si512(b, low_words),
            _mm512_maskz_permutex2var_epi16(kDwordLowWords, a, v.cb_words, b),
            _mm512_maskz_permutex2var_epi16(kDwordLowWords, a, v.cr_words, b)};
}

// int(product * gain), the product alone when the gain is 1.
template <Gains G> AVX512 inline __m512i scaled(__m512 product, __m512 gain) {
    if constexpr (G == Gains::Unit)
        return _mm512_cvttps_epi32(product);
    else
        return _mm512_cvttps_epi32(_mm512_mul_ps(product, gain));
}

// The terms of the three channels for 16 pixels or pairs.
struct Terms {
    __m512i r, g, b;
};

// Luma terms: int(gain * ((Y - YOff) * Y1)), one product for equal gains.
template <Gains G> AVX512 inline Terms luma(const Vectors& v, __m512i y) {
    const __m512 fy = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_sub_epi32(y, v.y_off)), v.y1);
    if constexpr (G == Gains::Any)
        return {scaled<G>(fy, v.r_gain), scaled<G>(fy, v.g_gain), scaled<G>(fy, v.b_gain)};
    const __m512i t = scaled<G>(fy, v.r_gain);
    return {t, t, t};
}

// Chroma terms of 16 pairs with the channel offsets: offset + int((coefficient * (C - COff))
// * gain), the green ones subtracted.
template <Gains G> AVX512 inline Terms chroma(const Vectors& v, const Group& s) {
    const __m512 fcr = _mm512_cvtepi32_ps(_mm512_sub_epi32(s.cr, v.cr_off));
    const __m512 fcb = _mm512_cvtepi32_ps(_mm512_sub_epi32(s.cb, v.cb_off));
    const __m512i cr_r = scaled<G>(_mm512_mul_ps(v.r1, fcr), v.r_gain);
    const __m512i cr_g = scaled<G>(_mm512_mul_ps(v.g1, fcr), v.g_gain);
    const __m512i cb_g = scaled<G>(_mm512_mul_ps(v.g2, fcb), v.g_gain);
    const __m512i cb_b = scaled<G>(_mm512_mul_ps(v.b1, fcb), v.b_gain);
    return {_mm512_add_epi32(v.r_off, cr_r),
            _mm512_sub_epi32(_mm512_sub_epi32(v.g_off, cb_g), cr_g),
            _mm512_add_epi32(v.b_off, cb_b)};
}

// One channel of 16 pixels: (luma + the pair's chroma) >> shift.
AVX512 inline __m512i channel(const Vectors& v, __m512i luma, __m512i pair_chroma, __m512i pairs) {
    return _mm512_sra_epi32(_mm512_add_epi32(luma, _mm512_permutexvar_epi32(pairs, pair_chroma)),
                            v.shift);
}

// Sixteen pairs to 96 bytes B, G, R.
template <Gains G, class Sample>
AVX512 inline void convert_group(const Vectors& v, const Sample* s, uint8_t* out) {
    const Group in = load_group(v, s);
    const Terms low = luma<G>(v, in.y_low), high = luma<G>(v, in.y_high);
    const Terms c = chroma<G>(v, in);
    const __m512i b = _mm512_packs_epi32(channel(v, low.b, c.b, v.pair_low),
                                         channel(v, high.b, c.b, v.pair_high));
    const __m512i g = _mm512_packs_epi32(channel(v, low.g, c.g, v.pair_low),
                                         channel(v, high.g, c.g, v.pair_high));
    const __m512i r = _mm512_packs_epi32(channel(v, low.r, c.r, v.pair_low),
                                         channel(v, high.r, c.r, v.pair_high));
    const __m512i bg =
        _mm512_max_epu8(v.bg_min, _mm512_min_epu8(_mm512_packus_epi16(b, g), v.bg_max));
    const __m512i rr =
        _mm512_max_epu8(v.r_min, _mm512_min_epu8(_mm512_packus_epi16(r, r), v.r_max));
    _mm512_storeu_si512(out, _mm512_permutex2var_epi8(bg, v.out0, rr));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64),
                        _mm512_castsi512_si256(_mm512_permutex2var_epi8(bg, v.out1, rr)));
}

template <Gains G, class Sample>
AVX512 int convert_groups(const Vectors& v, const Sample* s, int first, int pairs, uint8_t* out) {
    int p = first;
    for (; p + 16 <= pairs; p += 16)
        convert_group<G>(v, s + 4 * static_cast<size_t>(p), out + 6 * static_cast<size_t>(p));
    return p;
}

bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

Gains gains_of(const ORVSDI_CSC& k) {
    if (!same_bits(k.RedGain, k.GreenGain) || !same_bits(k.RedGain, k.BlueGain))
        return Gains::Any;
    return same_bits(k.RedGain, 1.0f) ? Gains::Unit : Gains::Equal;
}

template <class Sample>
AVX512 int convert_pairs(const BgrConverter& c, const Sample* s, int first, int pairs,
                         uint8_t* out) {
    const Vectors v = load_vectors(c);
    switch (gains_of(c.csc)) {
    case Gains::Unit:
        return convert_groups<Gains::Unit>(v, s, first, pairs, out);
    case Gains::Equal:
        return convert_groups<Gains::Equal>(v, s, first, pairs, out);
    case Gains::Any:
        break;
    }
    return convert_groups<Gains::Any>(v, s, first, pairs, out);
}

} // namespace

int convert_pairs_avx512(const BgrConverter& c, const uint16_t* samples, int first, int pairs,
                         uint8_t* out) {
    return convert_pairs(c, samples, first, pairs, out);
}

int convert_pairs_avx512(const BgrConverter& c, const uint8_t* samples, int first, int pairs,
                         uint8_t* out) {
    return convert_pairs(c, samples, first, pairs, out);
}

} // namespace orvsdi
