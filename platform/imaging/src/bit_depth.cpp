/*
 * Shifts 16-bit samples left in place, or cuts them to 8 bits by keeping the high byte. Both
 * functions go through check_roi before touching a pixel and read samples with load16, since a row
 * may start on an odd byte.
 */
#include "ippi.h"
#include "roi_check.h"

using namespace velm::imaging;

IppStatus ippiLShiftC_16u_C1IR(Ipp32u value, Ipp16u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    if (IppStatus st = check_roi(pSrcDst, pSrcDst, roiSize, srcDstStep, srcDstStep);
        st != ippStsNoErr)
        return st;
    for (int y = 0; y < roiSize.height; ++y) {
        unsigned char* row = row_at(pSrcDst, srcDstStep, y);
        for (int x = 0; x < roiSize.width; ++x) {
            unsigned char* p = row + 2 * static_cast<size_t>(x);
            // A count of 16 or more pushes out the whole sample, and C++ leaves a 32-bit shift by
            // 32 or more undefined, so such counts give 0 directly. Otherwise the high bits drop:
            // 0x1234 shifted by 4 is 0x12340, stored as 0x2340.
            const Ipp32u shifted = value < 16 ? static_cast<Ipp32u>(load16(p)) << value : 0;
            store16(p, static_cast<Ipp16u>(shifted));
        }
    }
    return ippStsNoErr;
}

IppStatus ippiReduceBits_16u8u_C1R(const Ipp16u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                   IppiSize roiSize, int noise, IppiDitherType dtype, int levels) {
    if (IppStatus st = check_roi(pSrc, pDst, roiSize, srcStep, dstStep); st != ippStsNoErr)
        return st;
    if (noise < 0 || noise > 100)
        return ippStsNoiseValErr;
    if (levels < 2 || levels > 256)
        return ippStsDitherLevelsErr;
    // With other modes refused, the reduction is plain truncation: 0x12FF becomes 0x12.
    if (dtype != ippDitherNone || levels != 256)
        return ippStsNotSupportedModeErr;
    for (int y = 0; y < roiSize.height; ++y) {
        const unsigned char* src = row_at(pSrc, srcStep, y);
        unsigned char* dst = row_at(pDst, dstStep, y);
        for (int x = 0; x < roiSize.width; ++x)
            dst[x] = static_cast<Ipp8u>(load16(src + 2 * static_cast<size_t>(x)) >> 8);
    }
    return ippStsNoErr;
}
