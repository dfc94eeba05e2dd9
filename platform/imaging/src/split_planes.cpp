// Interleaved three-channel pixels into three planes, sixteen pixels at a time with byte
// shuffles where the processor has them.
#include "ippi.h"
#include "roi_check.h"

#include <immintrin.h>

using namespace velm::imaging;

namespace {

// Handles whole rows on processors without SSSE3 and the leftover pixels of split_row_ssse3; a
// width of 0 does nothing.
void split_row_scalar(const Ipp8u* src, Ipp8u* d0, Ipp8u* d1, Ipp8u* d2, int width) {
    for (int x = 0; x < width; ++x, src += 3) {
        d0[x] = src[0];
        d1[x] = src[1];
        d2[x] = src[2];
    }
}

// The byte shuffle writes zero where an index has its top bit set, as -1 does. OR-ing the three
// results therefore merges them, provided that just one of ia, ib and ic has a real index at each
// position. The target attribute enables SSSE3 for this function alone, so callers must know the
// processor has it.
__attribute__((target("ssse3"))) inline __m128i gather(__m128i a, __m128i b, __m128i c, __m128i ia,
                                                       __m128i ib, __m128i ic) {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, ia), _mm_shuffle_epi8(b, ib)),
                        _mm_shuffle_epi8(c, ic));
}

// Channel c of 16 pixels (48 bytes in a, b, c) gathers bytes 3i + c: the indices each of the
// three vectors gives, -1 where another one does.
__attribute__((target("ssse3"))) void split_row_ssse3(const Ipp8u* src, Ipp8u* d0, Ipp8u* d1,
                                                      Ipp8u* d2, int width) {
    // Channel 0 is bytes 0, 3, ..., 45 of the 48. Bytes 0 to 15 come from a; byte 18 is index 2 of
    // b, and byte 33 is index 1 of c. That gives 6, 5 and 5 bytes from the three vectors.
    const __m128i a0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b0 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i c0 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    // Channel 1 starts at byte 1 and takes 5, 6 and 5 bytes; its byte 16 is index 0 of b.
    const __m128i a1 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i c1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    // Channel 2 starts at byte 2 and takes 5, 5 and 6 bytes; its byte 32 is index 0 of c.
    const __m128i a2 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i c2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    int x = 0;
    // A round needs 16 whole pixels, so the loads and stores stay inside the row. A width of 37
    // takes two rounds and leaves 5 pixels.
    for (; x + 16 <= width; x += 16, src += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d0 + x), gather(a, b, c, a0, b0, c0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d1 + x), gather(a, b, c, a1, b1, c1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d2 + x), gather(a, b, c, a2, b2, c2));
    }
    // src has already moved past the converted pixels, while the plane pointers still need x
    // added.
    split_row_scalar(src, d0 + x, d1 + x, d2 + x, width - x);
}

using SplitRow = void (*)(const Ipp8u*, Ipp8u*, Ipp8u*, Ipp8u*, int);

SplitRow split_row() {
    // The processor is queried on the first call, and the choice is kept for later ones.
    static const SplitRow chosen =
        __builtin_cpu_supports("ssse3") ? split_row_ssse3 : split_row_scalar;
    return chosen;
}

} // namespace

IppStatus ippiCopy_8u_C3P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* const pDst[3], int dstStep,
                            IppiSize roiSize) {
    // Must come before check_roi, whose argument pDst[0] already reads the array; check_roi itself
    // sees just the first plane. The planes share one dstStep.
    if (!pDst || !pDst[0] || !pDst[1] || !pDst[2])
        return ippStsNullPtrErr;
    if (IppStatus st = check_roi(pSrc, pDst[0], roiSize, srcStep, dstStep); st != ippStsNoErr)
        return st;
    const SplitRow split = split_row();
    for (int y = 0; y < roiSize.height; ++y)
        split(row_at(pSrc, srcStep, y), row_at(pDst[0], dstStep, y), row_at(pDst[1], dstStep, y),
              row_at(pDst[2], dstStep, y), roiSize.width);
    return ippStsNoErr;
}
