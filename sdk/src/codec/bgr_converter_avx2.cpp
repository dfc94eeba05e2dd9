// Vector form of the table conversion: the same single-precision products and truncations that
// build the colour tables, computed for eight pixels at once, so the bytes are identical.
#include "bgr_converter.h"

#include <immintrin.h>

namespace orvsdi {

namespace {

// One 32-bit lane per pixel, each converter value broadcast to all eight lanes. The shift count
// sits in a 128-bit register because the variable shift takes one count for all lanes from there.
struct Vectors {
    __m256i y_off, cr_off, cb_off;
    __m256i r_off, g_off, b_off;
    __m256i r_min, r_max, g_min, g_max, b_min, b_max;
    __m256 y1, r1, g1, g2, b1;
    __m256 r_gain, g_gain, b_gain;
    __m128i shift;
};

__attribute__((target("avx2"))) Vectors load_vectors(const BgrConverter& c) {
    const ORVSDI_CSC& k = c.csc;
    Vectors v;
    v.y_off = _mm256_set1_epi32(c.offsets.y);
    v.cr_off = _mm256_set1_epi32(c.offsets.cr);
    v.cb_off = _mm256_set1_epi32(c.offsets.cb);
    v.r_off = _mm256_set1_epi32(k.RedOffset);
    v.g_off = _mm256_set1_epi32(k.GreenOffset);
    v.b_off = _mm256_set1_epi32(k.BlueOffset);
    v.r_min = _mm256_set1_epi32(k.RMin);
    v.r_max = _mm256_set1_epi32(k.RMax);
    v.g_min = _mm256_set1_epi32(k.GMin);
    v.g_max = _mm256_set1_epi32(k.GMax);
    v.b_min = _mm256_set1_epi32(k.BMin);
    v.b_max = _mm256_set1_epi32(k.BMax);
    v.y1 = _mm256_set1_ps(k.Y1);
    v.r1 = _mm256_set1_ps(k.R1);
    v.g1 = _mm256_set1_ps(k.G1);
    v.g2 = _mm256_set1_ps(k.G2);
    v.b1 = _mm256_set1_ps(k.B1);
    v.r_gain = _mm256_set1_ps(k.RedGain);
    v.g_gain = _mm256_set1_ps(k.GreenGain);
    v.b_gain = _mm256_set1_ps(k.BlueGain);
    v.shift = _mm_cvtsi32_si128(c.shift);
    return v;
}

// The grouping (a * b) * gain must stay as in build_color_tables: float products are not
// associative, and a last-bit difference before the truncation can change the integer by one.
__attribute__((target("avx2"))) inline __m256i product(__m256 a, __m256 b, __m256 gain) {
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(a, b), gain));
}

// The lower limit is applied last, so it wins if the two limits are crossed.
__attribute__((target("avx2"))) inline __m256i clip(__m256i v, __m256i lo, __m256i hi) {
    return _mm256_max_epi32(lo, _mm256_min_epi32(v, hi));
}

// Sixteen 16-bit samples (four pairs Y0, Cb, Y1, Cr) to 24 bytes B, G, R.
__attribute__((target("avx2"))) inline void convert_group(const Vectors& v, __m256i s,
                                                          uint8_t* out) {
    // Seen as 32-bit lanes, a pair is Y0 | Cb << 16 followed by Y1 | Cr << 16, so the low words
    // are the luma of all eight pixels.
    const __m256i y = _mm256_and_si256(s, _mm256_set1_epi32(0xFFFF));
    const __m256i chroma = _mm256_srli_epi32(s, 16);
    // Cb sits in the even lanes and Cr in the odd ones; each is copied to both lanes of its pair,
    // since the two pixels share their chroma.
    const __m256i cb = _mm256_shuffle_epi32(chroma, _MM_SHUFFLE(2, 2, 0, 0));
    const __m256i cr = _mm256_shuffle_epi32(chroma, _MM_SHUFFLE(3, 3, 1, 1));

    // Y table entries: offset + int(gain * ((Y - YOff) * Y1)).
    const __m256 fy = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(y, v.y_off)), v.y1);
    // With the default converter and 8-bit input, Y = 235 gives (235 - 16) * 1.164 = 254.9,
    // truncated to 254.
    const __m256i y_r = _mm256_add_epi32(v.r_off, _mm256_cvttps_epi32(_mm256_mul_ps(v.r_gain, fy)));
    const __m256i y_g = _mm256_add_epi32(v.g_off, _mm256_cvttps_epi32(_mm256_mul_ps(v.g_gain, fy)));
    const __m256i y_b = _mm256_add_epi32(v.b_off, _mm256_cvttps_epi32(_mm256_mul_ps(v.b_gain, fy)));

    // Chroma entries: int((coefficient * (C - COff)) * gain).
    const __m256 fcr = _mm256_cvtepi32_ps(_mm256_sub_epi32(cr, v.cr_off));
    const __m256 fcb = _mm256_cvtepi32_ps(_mm256_sub_epi32(cb, v.cb_off));
    const __m256i cr_r = product(v.r1, fcr, v.r_gain);
    const __m256i cr_g = product(v.g1, fcr, v.g_gain);
    const __m256i cb_g = product(v.g2, fcb, v.g_gain);
    const __m256i cb_b = product(v.b1, fcb, v.b_gain);

    __m256i r = _mm256_sra_epi32(_mm256_add_epi32(y_r, cr_r), v.shift);
    // The two chroma products are truncated separately, as in the tables. With the defaults and Cb
    // = Cr = 198 in 8 bits, 27.44 and 56.91 give 27 + 56 = 83, where truncating their sum would
    // give 84.
    __m256i g = _mm256_sra_epi32(_mm256_sub_epi32(y_g, _mm256_add_epi32(cb_g, cr_g)), v.shift);
    __m256i b = _mm256_sra_epi32(_mm256_add_epi32(y_b, cb_b), v.shift);
    // Clipping has to come before the channels are merged: the sign bits of a negative sum would
    // otherwise spill into the channels above it.
    r = clip(r, v.r_min, v.r_max);
    g = clip(g, v.g_min, v.g_max);
    b = clip(b, v.b_min, v.b_max);

    __m256i px =
        _mm256_or_si256(b, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(r, 16)));
    // Drops the empty fourth byte of each pixel, leaving 12 packed bytes at the start of each
    // 128-bit half.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    px = _mm256_shuffle_epi8(px, pack);
    // Moves the upper half's three dwords up against the lower half's, making 24 contiguous bytes.
    // They are stored as 16 + 8, so nothing beyond the group's own output is touched.
    px = _mm256_permutevar8x32_epi32(px, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(px));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(px, 1));
}

__attribute__((target("avx2"))) inline __m256i load_group(const uint16_t* s) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
}

// Reads exactly 16 bytes and widens them to words, so both sample sizes share convert_group.
__attribute__((target("avx2"))) inline __m256i load_group(const uint8_t* s) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
}

template <class Sample>
__attribute__((target("avx2"))) int convert_pairs(const BgrConverter& c, const Sample* s, int first,
                                                  int pairs, uint8_t* out) {
    if (pairs - first < 4)
        return first;
    const Vectors v = load_vectors(c);
    int p = first;
    // p counts pairs from the start of the line, 4 samples in and 6 bytes out each. From pair 0 of
    // 10, two groups are converted and 8 is returned, leaving pairs 8 and 9 to the caller.
    for (; p + 4 <= pairs; p += 4)
        convert_group(v, load_group(s + 4 * static_cast<size_t>(p)),
                      out + 6 * static_cast<size_t>(p));
    return p;
}

} // namespace

// No processor check is made here: the caller must already know that AVX2 is available.
int convert_pairs_avx2(const BgrConverter& c, const uint16_t* samples, int first, int pairs,
                       uint8_t* out) {
    return convert_pairs(c, samples, first, pairs, out);
}

int convert_pairs_avx2(const BgrConverter& c, const uint8_t* samples, int first, int pairs,
                       uint8_t* out) {
    return convert_pairs(c, samples, first, pairs, out);
}

} // namespace orvsdi
