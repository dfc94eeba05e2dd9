/*
 * Averages each channel of an 8-bit three-channel image, summing in 64-bit integers so that
 * rounding enters only at the final conversion and division.
 */
#include "ippi.h"
#include "roi_check.h"

using namespace velm::imaging;

IppStatus ippiMean_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, Ipp64f mean[3]) {
    if (IppStatus st = check_roi(pSrc, mean, roiSize, srcStep, srcStep); st != ippStsNoErr)
        return st;
    unsigned long long sums[3] = {};
    for (int y = 0; y < roiSize.height; ++y) {
        const Ipp8u* p = row_at(pSrc, srcStep, y);
        for (int x = 0; x < roiSize.width; ++x, p += 3) {
            sums[0] += p[0];
            sums[1] += p[1];
            sums[2] += p[2];
        }
    }
    // Cannot be zero, since check_roi refuses empty regions; converting before multiplying avoids
    // integer overflow.
    const double count = double(roiSize.width) * double(roiSize.height);
    for (int c = 0; c < 3; ++c)
        mean[c] = double(sums[c]) / count;
    return ippStsNoErr;
}
