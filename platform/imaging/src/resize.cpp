/*
 * Resizes a three-channel image by nearest neighbour. The source region is clipped to the image,
 * then two maps are computed, giving the source column and row for each destination one, and the
 * pixel loop just follows them. Destination pixels that map beyond the region are left as they
 * were.
 */
#include "ippi.h"
#include "roi_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace velm::imaging;

namespace {

// The source column (or row) of each destination one, or -1 beyond the source region.
std::vector<int> nearest_map(int dst_count, int first, int end, double factor) {
    std::vector<int> map(static_cast<size_t>(dst_count));
    for (int i = 0; i < dst_count; ++i) {
        // With factor 2 and first 10, i = 0..3 gives 10, 10, 11, 11. The comparison with end is
        // made in double, because a tiny factor can give a value too large for an int.
        double s = std::floor(i / factor) + first;
        map[static_cast<size_t>(i)] = s < end ? static_cast<int>(s) : -1;
    }
    return map;
}

} // namespace

IppStatus ippiResize_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                            Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                            double yFactor, int interpolation) {
    if (IppStatus st = check_roi(pSrc, pDst, dstRoiSize, srcStep, dstStep); st != ippStsNoErr)
        return st;
    // check_roi has tested the destination size; the source sizes need their own test.
    if (srcSize.width <= 0 || srcSize.height <= 0 || srcRoi.width <= 0 || srcRoi.height <= 0)
        return ippStsSizeErr;
    // Written as a negation so that NaN is refused too.
    if (!(xFactor > 0) || !(yFactor > 0))
        return ippStsResizeFactorErr;
    if (interpolation != IPPI_INTER_NN)
        return ippStsInterpolationErr;
    // The region clipped to the image.
    const int x0 = std::max(srcRoi.x, 0), y0 = std::max(srcRoi.y, 0);
    // The 0LL makes the sum 64-bit, so a large offset plus width cannot overflow.
    const int x1 =
        static_cast<int>(std::min<long long>(srcSize.width, 0LL + srcRoi.x + srcRoi.width));
    const int y1 =
        static_cast<int>(std::min<long long>(srcSize.height, 0LL + srcRoi.y + srcRoi.height));
    if (x0 >= x1 || y0 >= y1)
        return ippStsWrongIntersectROI;

    const auto columns = nearest_map(dstRoiSize.width, x0, x1, xFactor);
    const auto rows = nearest_map(dstRoiSize.height, y0, y1, yFactor);
    // Map entries do not decrease with the index, so the first -1 means the rest are -1 as well
    // and the loop can stop there.
    for (int y = 0; y < dstRoiSize.height && rows[static_cast<size_t>(y)] >= 0; ++y) {
        const Ipp8u* src = row_at(pSrc, srcStep, rows[static_cast<size_t>(y)]);
        Ipp8u* dst = row_at(pDst, dstStep, y);
        for (int x = 0; x < dstRoiSize.width && columns[static_cast<size_t>(x)] >= 0; ++x) {
            const Ipp8u* p = src + 3 * columns[static_cast<size_t>(x)];
            dst[3 * x] = p[0];
            dst[3 * x + 1] = p[1];
            dst[3 * x + 2] = p[2];
        }
    }
    return ippStsNoErr;
}
