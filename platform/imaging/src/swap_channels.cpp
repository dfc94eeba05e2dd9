/*
 * Reorders the channels of a three-channel image in place. After the arguments are checked, a full
 * reversal takes a short path that swaps the outer two bytes, and other orders go through a copy
 * of the pixel.
 */
#include "ippi.h"
#include "roi_check.h"

using namespace velm::imaging;

IppStatus ippiSwapChannels_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                   const int dstOrder[3]) {
    if (!dstOrder)
        return ippStsNullPtrErr;
    if (IppStatus st = check_roi(pSrcDst, pSrcDst, roiSize, srcDstStep, srcDstStep);
        st != ippStsNoErr)
        return st;
    for (int c = 0; c < 3; ++c)
        if (dstOrder[c] < 0 || dstOrder[c] > 2)
            return ippStsChannelOrderErr;
    const bool reverse = dstOrder[0] == 2 && dstOrder[1] == 1 && dstOrder[2] == 0;
    for (int y = 0; y < roiSize.height; ++y) {
        unsigned char* p = row_at(pSrcDst, srcDstStep, y);
        if (reverse) { // BGR <-> RGB, the common case
            for (int x = 0; x < roiSize.width; ++x, p += 3) {
                const Ipp8u first = p[0];
                p[0] = p[2];
                p[2] = first;
            }
            continue;
        }
        for (int x = 0; x < roiSize.width; ++x, p += 3) {
            // The copy is needed because writing p[0] would destroy a value still to be read.
            // Order {1, 2, 0} turns (10, 20, 30) into (20, 30, 10); repeated indices are allowed
            // and duplicate a channel.
            const Ipp8u old[3] = {p[0], p[1], p[2]};
            for (int c = 0; c < 3; ++c)
                p[c] = old[dstOrder[c]];
        }
    }
    return ippStsNoErr;
}
