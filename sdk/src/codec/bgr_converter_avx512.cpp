// The AVX-512 form of the vector conversion (see bgr_converter_avx2.cpp): thirty-two pixels at
// once. Lanes hold pairs: the first and the second pixels of 16 pairs, beside their chroma, which
// is computed once per pair. Equal gains take one luma product per pixel (none when they are 1,
// as a product by 1 is exact). The offsets are folded into the chroma terms, and the sums are
// saturated to bytes before the clip limits, which gives the same bytes as clipping the 32-bit
// sums; so does shifting the 16-bit saturated sums of 10-bit input.
#include "bgr_converter.h"
#include "fixed_point.h"

#include <cstring>

// GCC 12's AVX-512 headers start some intrinsics from an undefined register and then warn
// about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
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

// Sample `which` (0 Y0, 1 Cb, 2 Y1, 3 Cr) of the 16 pairs in the low byte (8-bit samples) or
// the low word (16-bit samples) of 32-bit lanes.
constexpr Pattern sample_pattern(int which) {
    Pattern p{};
    for (int pair = 0; pair < 16; ++pair)
        p.bytes[4 * pair] = static_cast<uint8_t>(4 * pair + which);
    return p;
}

// After the saturating packs, byte j of 128-bit lane L holds the first pixel of pair 4L + j
// (j < 4) or the second pixel of pair 4L + j - 4 (j < 8); the blue-green vector holds green 8
// bytes further on, and the red vector is the second source (64 on). Output byte o is channel
// o % 3 of pixel o / 3, channel 0 being blue, or red when red comes first.
constexpr Pattern output_pattern(int first, bool red_first) {
    Pattern p{};
    for (int o = 0; o < 64; ++o) {
        const int pixel = (first + o) / 3, channel = (first + o) % 3;
        const int pair = pixel / 2, second = pixel % 2;
        const int at = 16 * (pair / 4) + pair % 4 + 4 * second;
        const int blue = red_first ? 2 : 0;
        p.bytes[o] = static_cast<uint8_t>(channel == blue ? at : channel == 1 ? at + 8 : 64 + at);
    }
    return p;
}

constexpr Pattern kY0 = sample_pattern(0), kCb = sample_pattern(1), kY1 = sample_pattern(2),
                  kCr = sample_pattern(3);
constexpr Pattern kOut0 = output_pattern(0, false), kOut1 = output_pattern(64, false);
constexpr Pattern kRgbOut0 = output_pattern(0, true), kRgbOut1 = output_pattern(64, true);

constexpr __mmask64 kDwordLowBytes = 0x1111111111111111ull;
constexpr __mmask32 kDwordLowWords = 0x55555555u;

struct Vectors {
    __m512i y_off, cr_off, cb_off;
    __m512i r_off, g_off, b_off;
    __m512 y1, r1, g1, g2, b1;
    __m512 r_gain, g_gain, b_gain;
    __m512i take_y0, take_cb, take_y1, take_cr; // the samples of 16 pairs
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
    v.take_y0 = pattern(kY0);
    v.take_cb = pattern(kCb);
    v.take_y1 = pattern(kY1);
    v.take_cr = pattern(kCr);
    v.out0 = pattern(c.red_first ? kRgbOut0 : kOut0);
    v.out1 = pattern(c.red_first ? kRgbOut1 : kOut1);
    v.bg_min = lane_halves(k.BMin, k.GMin);
    v.bg_max = lane_halves(k.BMax, k.GMax);
    v.r_min = _mm512_set1_epi8(static_cast<char>(k.RMin));
    v.r_max = _mm512_set1_epi8(static_cast<char>(k.RMax));
    return v;
}

// The samples of 16 pairs as 32-bit lanes.
struct Group {
    __m512i y0, y1, cb, cr;
};

AVX512 inline Group load_group(const Vectors& v, const uint8_t* s) {
    const __m512i in = _mm512_loadu_si512(s);
    return {_mm512_maskz_permutexvar_epi8(kDwordLowBytes, v.take_y0, in),
            _mm512_maskz_permutexvar_epi8(kDwordLowBytes, v.take_y1, in),
            _mm512_maskz_permutexvar_epi8(kDwordLowBytes, v.take_cb, in),
            _mm512_maskz_permutexvar_epi8(kDwordLowBytes, v.take_cr, in)};
}

AVX512 inline Group load_group(const Vectors& v, const uint16_t* s) {
    const __m512i a = _mm512_loadu_si512(s), b = _mm512_loadu_si512(s + 32);
    return {_mm512_maskz_permutex2var_epi16(kDwordLowWords, a, v.take_y0, b),
            _mm512_maskz_permutex2var_epi16(kDwordLowWords, a, v.take_y1, b),
            _mm512_maskz_permutex2var_epi16(kDwordLowWords, a, v.take_cb, b),
            _mm512_maskz_permutex2var_epi16(kDwordLowWords, a, v.take_cr, b)};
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

// One channel of 16 pairs as saturated 16-bit sums: luma + chroma, shifted right by 2 for
// 10-bit samples.
template <class Sample> AVX512 inline __m512i channel(__m512i y0, __m512i y1, __m512i chroma) {
    const __m512i sums =
        _mm512_packs_epi32(_mm512_add_epi32(y0, chroma), _mm512_add_epi32(y1, chroma));
    if constexpr (sizeof(Sample) == 2)
        return _mm512_srai_epi16(sums, 2);
    return sums;
}

// Sixteen pairs to 96 bytes B, G, R (or R, G, B).
template <Gains G, class Sample>
AVX512 inline void convert_group(const Vectors& v, const Sample* s, uint8_t* out) {
    const Group in = load_group(v, s);
    const Terms y0 = luma<G>(v, in.y0), y1 = luma<G>(v, in.y1);
    const Terms c = chroma<G>(v, in);
    const __m512i b = channel<Sample>(y0.b, y1.b, c.b);
    const __m512i g = channel<Sample>(y0.g, y1.g, c.g);
    const __m512i r = channel<Sample>(y0.r, y1.r, c.r);
    const __m512i bg =
        _mm512_max_epu8(v.bg_min, _mm512_min_epu8(_mm512_packus_epi16(b, g), v.bg_max));
    const __m512i rr =
        _mm512_max_epu8(v.r_min, _mm512_min_epu8(_mm512_packus_epi16(r, r), v.r_max));
    _mm512_storeu_si512(out, _mm512_permutex2var_epi8(bg, v.out0, rr));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64),
                        _mm512_castsi512_si256(_mm512_permutex2var_epi8(bg, v.out1, rr)));
}

// The last pairs of a line, fewer than 16, through a copy: plain copies rather than masked
// loads and stores, which the address sanitizer checks lane by lane.
template <Gains G, class Sample>
AVX512 void convert_tail(const Vectors& v, const Sample* s, int pairs, uint8_t* out) {
    alignas(64) Sample in[64] = {};
    alignas(64) uint8_t converted[96];
    std::memcpy(in, s, 4 * sizeof(Sample) * static_cast<size_t>(pairs));
    convert_group<G>(v, in, converted);
    std::memcpy(out, converted, 6 * static_cast<size_t>(pairs));
}

template <Gains G, class Sample>
AVX512 int convert_groups(const Vectors& v, const Sample* s, int first, int pairs, uint8_t* out) {
    int p = first;
    for (; p + 16 <= pairs; p += 16)
        convert_group<G>(v, s + 4 * static_cast<size_t>(p), out + 6 * static_cast<size_t>(p));
    if (p < pairs)
        convert_tail<G>(v, s + 4 * static_cast<size_t>(p), pairs - p,
                        out + 6 * static_cast<size_t>(p));
    return pairs;
}

Gains gains_of(const ORVSDI_CSC& k) {
    if (!same_bits(k.RedGain, k.GreenGain) || !same_bits(k.RedGain, k.BlueGain))
        return Gains::Any;
    return same_bits(k.RedGain, 1.0f) ? Gains::Unit : Gains::Equal;
}

template <class Sample>
AVX512 int convert_pairs(const BgrConverter& c, const Sample* s, int first, int pairs,
                         uint8_t* out) {
    if (first >= pairs)
        return first;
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
