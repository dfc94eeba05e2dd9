/*
 * Copies a rectangle of pixels row by row between two images that may have different steps; the
 * public functions differ just in the pixel size they hand to copy_rows, which does the checking
 * and the copying.
 */
#include "ippi.h"
#include "roi_check.h"

namespace {

IppStatus copy_rows(const void* src, int src_step, void* dst, int dst_step, IppiSize roi,
                    size_t pixel_bytes) {
    using namespace velm::imaging;
    if (IppStatus st = check_roi(src, dst, roi, src_step, dst_step); st != ippStsNoErr)
        return st;
    // Counts pixel data alone, so the padding between this width and dst_step keeps its old
    // content.
    const size_t row_bytes = static_cast<size_t>(roi.width) * pixel_bytes;
    for (int y = 0; y < roi.height; ++y)
        std::memmove(row_at(dst, dst_step, y), row_at(src, src_step, y), row_bytes);
    return ippStsNoErr;
}

} // namespace

IppStatus ippiCopy_16u_C1R(const Ipp16u* pSrc, int srcStep, Ipp16u* pDst, int dstStep,
                           IppiSize roiSize) {
    return copy_rows(pSrc, srcStep, pDst, dstStep, roiSize, sizeof(Ipp16u));
}

IppStatus ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                          IppiSize roiSize) {
    return copy_rows(pSrc, srcStep, pDst, dstStep, roiSize, 3);
}
