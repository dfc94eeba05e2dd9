/*
 * Builds per-channel histograms with evenly spaced levels for interleaved images. The public
 * functions pick a sample type and channel count for one template, which validates the arguments,
 * writes the levels, turns them into a lookup table per channel and then counts the pixels in a
 * single pass. The caller supplies the arrays: n levels and n - 1 bins for a channel.
 */
#include "ippi.h"
#include "roi_check.h"

#include <algorithm>
#include <vector>

using namespace velm::imaging;

namespace {

// Fills the levels of each channel and counts its samples into bins found by a lookup table
// over every sample value.
template <class Sample, int Channels>
IppStatus histogram_even(const Sample* src, int step, IppiSize roi, Ipp32s* hist[],
                         Ipp32s* levels[], const int n_levels[], const Ipp32s lower[],
                         const Ipp32s upper[]) {
    // The image has one step, so it fills both step arguments; hist goes in as the second pointer
    // for its null check.
    if (IppStatus st = check_roi(src, hist, roi, step, step); st != ippStsNoErr)
        return st;
    if (!levels || !n_levels || !lower || !upper)
        return ippStsNullPtrErr;
    constexpr size_t kValues = size_t(1) << (8 * sizeof(Sample));
    std::vector<int> bin_of[Channels];
    // This pass over the channels comes before the one that writes, so a bad later channel leaves
    // the earlier arrays untouched. Fewer than two levels would make no bin and, at one level,
    // divide by zero below.
    for (int c = 0; c < Channels; ++c) {
        if (!hist[c] || !levels[c])
            return ippStsNullPtrErr;
        if (n_levels[c] < 2)
            return ippStsHistoNofLevelsErr;
    }
    for (int c = 0; c < Channels; ++c) {
        const int n = n_levels[c];
        // Both ends are included: lower 0, upper 256 and 5 levels give 0, 64, 128, 192, 256. The
        // division truncates, so steps can differ by one.
        for (int k = 0; k < n; ++k)
            levels[c][k] = Ipp32s(lower[c] + (long long)k * (upper[c] - lower[c]) / (n - 1));
        std::fill(hist[c], hist[c] + n - 1, 0);
        bin_of[c].assign(kValues, -1);
        // Bin k takes values from level k up to but not including level k + 1, so a sample equal
        // to the last level is not counted. Clamping to 0..kValues keeps levels outside the sample
        // range from indexing past the table.
        for (int k = 0; k + 1 < n; ++k) {
            const long long from = std::max<long long>(levels[c][k], 0);
            const long long to = std::min<long long>(levels[c][k + 1], kValues);
            for (long long v = from; v < to; ++v)
                bin_of[c][size_t(v)] = k;
        }
    }
    for (int y = 0; y < roi.height; ++y) {
        const auto* row = row_at(src, step, y);
        for (int x = 0; x < roi.width; ++x) {
            for (int c = 0; c < Channels; ++c) {
                Sample v;
                std::memcpy(&v, row + (size_t(x) * Channels + c) * sizeof(Sample), sizeof v);
                // The table holds -1 for values outside the levels; those samples are skipped.
                if (int bin = bin_of[c][v]; bin >= 0)
                    ++hist[c][bin];
            }
        }
    }
    return ippStsNoErr;
}

} // namespace

IppStatus ippiHistogramEven_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize,
                                   Ipp32s* pHist[3], Ipp32s* pLevels[3], int nLevels[3],
                                   Ipp32s lowerLevel[3], Ipp32s upperLevel[3]) {
    return histogram_even<Ipp8u, 3>(pSrc, srcStep, roiSize, pHist, pLevels, nLevels, lowerLevel,
                                    upperLevel);
}

IppStatus ippiHistogramEven_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize,
                                   Ipp32s* pHist[4], Ipp32s* pLevels[4], int nLevels[4],
                                   Ipp32s lowerLevel[4], Ipp32s upperLevel[4]) {
    return histogram_even<Ipp8u, 4>(pSrc, srcStep, roiSize, pHist, pLevels, nLevels, lowerLevel,
                                    upperLevel);
}

IppStatus ippiHistogramEven_16u_C4R(const Ipp16u* pSrc, int srcStep, IppiSize roiSize,
                                    Ipp32s* pHist[4], Ipp32s* pLevels[4], int nLevels[4],
                                    Ipp32s lowerLevel[4], Ipp32s upperLevel[4]) {
    return histogram_even<Ipp16u, 4>(pSrc, srcStep, roiSize, pHist, pLevels, nLevels, lowerLevel,
                                     upperLevel);
}
