// The AVX-512 form of the vector conversion (see bgr_converter_avx2.cpp): sixteen pixels at once.
#include "bgr_converter.h"

// GCC 12's AVX-512 headers start some intrinsics from an undefined register and then warn
// about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace orvsdi {

namespace {

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct Vectors {
    __m512i y_off, cr_off, cb_off;
    __m512i r_off, g_off, b_off;
    __m512i r_min, r_max, g_min, g_max, b_min, b_max;
    __m512 y1, r1, g1, g2, b1;
    __m512 r_gain, g_gain, b_gain;
    __m128i shift;
    __m512i pack; // 16 x (B, G, R, 0) -> 48 bytes B, G, R
};

struct PackPattern {
    alignas(64) uint8_t bytes[64];
};

constexpr PackPattern pack_pattern() {
    PackPattern p{};
    for (int j = 0; j < 48; ++j)
        p.bytes[j] = static_cast<uint8_t>(4 * (j / 3) + j % 3);
    return p;
}

constexpr PackPattern kPack = pack_pattern();

AVX512 Vectors load_vectors(const BgrConverter& c) {
    const ORVSDI_CSC& k = c.csc;
    Vectors v;
    v.y_off = _mm512_set1_epi32(c.offsets.y);
    v.cr_off = _mm512_set1_epi32(c.offsets.cr);
    v.cb_off = _mm512_set1_epi32(c.offsets.cb);
    v.r_off = _mm512_set1_epi32(k.RedOffset);
    v.g_off = _mm512_set1_epi32(k.GreenOffset);
    v.b_off = _mm512_set1_epi32(k.BlueOffset);
    v.r_min = _mm512_set1_epi32(k.RMin);
    v.r_max = _mm512_set1_epi32(k.RMax);
    v.g_min = _mm512_set1_epi32(k.GMin);
    v.g_max = _mm512_set1_epi32(k.GMax);
    v.b_min = _mm512_set1_epi32(k.BMin);
    v.b_max = _mm512_set1_epi32(k.BMax);
    v.y1 = _mm512_set1_ps(k.Y1);
    v.r1 = _mm512_set1_ps(k.R1);
    v.g1 = _mm512_set1_ps(k.G1);
    v.g2 = _mm512_set1_ps(k.G2);
    v.b1 = _mm512_set1_ps(k.B1);
    v.r_gain = _mm512_set1_ps(k.RedGain);
    v.g_gain = _mm512_set1_ps(k.GreenGain);
    v.b_gain = _mm512_set1_ps(k.BlueGain);
    v.shift = _mm_cvtsi32_si128(c.shift);
    v.pack = _mm512_load_si512(kPack.bytes);
    return v;
}

AVX512 inline __m512i product(__m512 a, __m512 b, __m512 gain) {
    return _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_mul_ps(a, b), gain));
}

AVX512 inline __m512i clip(__m512i v, __m512i lo, __m512i hi) {
    return _mm512_max_epi32(lo, _mm512_min_epi32(v, hi));
}

// Thirty-two 16-bit samples (eight pairs Y0, Cb, Y1, Cr) to 48 bytes B, G, R.
AVX512 inline void convert_group(const Vectors& v, __m512i s, uint8_t* out) {
    const __m512i y = _mm512_and_si512(s, _mm512_set1_epi32(0xFFFF));
    const __m512i chroma = _mm512_srli_epi32(s, 16);
    const __m512i cb = _mm512_shuffle_epi32(chroma, _MM_PERM_CCAA);
    const __m512i cr = _mm512_shuffle_epi32(chroma, _MM_PERM_DDBB);

    const __m512 fy = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_sub_epi32(y, v.y_off)), v.y1);
    const __m512i y_r = _mm512_add_epi32(v.r_off, _mm512_cvttps_epi32(_mm512_mul_ps(v.r_gain, fy)));
    const __m512i y_g = _mm512_add_epi32(v.g_off, _mm512_cvttps_epi32(_mm512_mul_ps(v.g_gain, fy)));
    const __m512i y_b = _mm512_add_epi32(v.b_off, _mm512_cvttps_epi32(_mm512_mul_ps(v.b_gain, fy)));

    const __m512 fcr = _mm512_cvtepi32_ps(_mm512_sub_epi32(cr, v.cr_off));
    const __m512 fcb = _mm512_cvtepi32_ps(_mm512_sub_epi32(cb, v.cb_off));
    const __m512i cr_r = product(v.r1, fcr, v.r_gain);
    const __m512i cr_g = product(v.g1, fcr, v.g_gain);
    const __m512i cb_g = product(v.g2, fcb, v.g_gain);
    const __m512i cb_b = product(v.b1, fcb, v.b_gain);

    __m512i r = _mm512_sra_epi32(_mm512_add_epi32(y_r, cr_r), v.shift);
    __m512i g = _mm512_sra_epi32(_mm512_sub_epi32(y_g, _mm512_add_epi32(cb_g, cr_g)), v.shift);
    __m512i b = _mm512_sra_epi32(_mm512_add_epi32(y_b, cb_b), v.shift);
    r = clip(r, v.r_min, v.r_max);
    g = clip(g, v.g_min, v.g_max);
    b = clip(b, v.b_min, v.b_max);

    const __m512i px =
        _mm512_or_si512(b, _mm512_or_si512(_mm512_slli_epi32(g, 8), _mm512_slli_epi32(r, 16)));
    _mm512_mask_storeu_epi8(out, 0x0000FFFFFFFFFFFFull, _mm512_permutexvar_epi8(v.pack, px));
}

AVX512 inline __m512i load_group(const uint16_t* s) {
    return _mm512_loadu_si512(s);
}

AVX512 inline __m512i load_group(const uint8_t* s) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
}

template <class Sample>
AVX512 int convert_pairs(const BgrConverter& c, const Sample* s, int first, int pairs,
                         uint8_t* out) {
    const Vectors v = load_vectors(c);
    int p = first;
    for (; p + 8 <= pairs; p += 8)
        convert_group(v, load_group(s + 4 * static_cast<size_t>(p)),
                      out + 6 * static_cast<size_t>(p));
    return p;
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
