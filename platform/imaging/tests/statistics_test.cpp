// Resize, mean and histograms against plain per-pixel references.
#include "ipp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A w x h image of `channels` samples of T with `pad` bytes after each row, random content.
template <class T> struct Image {
    // Declaration order matters: members are initialised in this order, and bytes takes its size
    // from step, which must already be set.
    int width, height, channels, step;
    std::vector<unsigned char> bytes;

    // The fixed seed gives the same samples on each run. Padding keeps the zeros the vector starts
    // with, since only w * c samples per row are set. max_value must stay below the largest
    // unsigned value, or max_value + 1 wraps to 0 and the modulo divides by zero.
    Image(int w, int h, int c, int pad, unsigned max_value, unsigned seed)
        : width(w), height(h), channels(c), step(int(w * c * sizeof(T)) + pad),
          bytes(size_t(step) * h) {
        std::mt19937 random(seed);
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w * c; ++i)
                set(y, i, T(random() % (max_value + 1)));
    }
    // The index i counts samples, not pixels: channel c of pixel x is at x * channels + c. Copying
    // through memcpy avoids an unaligned read when pad leaves a row start unsuitable for T.
    T at(int y, int i) const {
        T v;
        std::memcpy(&v, &bytes[size_t(y) * step + i * sizeof(T)], sizeof v);
        return v;
    }
    void set(int y, int i, T v) {
        std::memcpy(&bytes[size_t(y) * step + i * sizeof(T)], &v, sizeof v);
    }
    // Points at the first row; later rows are reached by adding step bytes, not step samples.
    T* data() { return reinterpret_cast<T*>(bytes.data()); }
};

TEST(ImagingResize, NearestNeighbourMatchesTheReference) {
    Image<Ipp8u> src(9, 7, 3, 5, 255, 1);
    // The region covers columns 2 to 7 and rows 1 to 5 of the 9 x 7 source, so a wrong offset
    // would pick up pixels from the border around it.
    const IppiRect roi{2, 1, 6, 5};
    for (double factor : {1.0, 2.0, 0.5, 1.5, 3.0}) {
        // The destination reaches beyond the scaled region: those pixels stay as they were.
        const IppiSize size{int(roi.width * factor) + 2, int(roi.height * factor) + 2};
        Image<Ipp8u> dst(size.width, size.height, 3, 3, 0, 2);
        std::fill(dst.bytes.begin(), dst.bytes.end(), 0xEE);
        ASSERT_EQ(ippiResize_8u_C3R(src.data(), {src.width, src.height}, src.step, roi, dst.data(),
                                    dst.step, size, factor, factor, IPPI_INTER_NN),
                  ippStsNoErr);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                // Each destination pixel maps back by division and rounding down. With factor 2, x
                // = 11 gives 5 and reads column 7, while x = 12 gives 6 and falls outside. With
                // factor 1.5 the scaled height is 7.5, and y = 7 still maps to row 5, so that
                // partly covered row is expected to be written.
                const int sx = roi.x + int(std::floor(x / factor));
                const int sy = roi.y + int(std::floor(y / factor));
                const bool inside = sx < roi.x + roi.width && sy < roi.y + roi.height;
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(dst.at(y, 3 * x + c), inside ? src.at(sy, 3 * sx + c) : 0xEE)
                        << "factor " << factor << " at " << x << "," << y;
            }
    }
}

TEST(ImagingResize, RefusesBadArguments) {
    Ipp8u src[3 * 4] = {}, dst[3 * 4] = {};
    const IppiSize two{2, 2};
    // The cases spoil one argument at a time. NAN needs its own case because a test such as factor
    // <= 0 is false for it. The region starting at column 2 lies wholly right of the two-pixel
    // image, whereas the region of width 0 must be reported as a size error.
    struct Case {
        IppiRect roi;
        double factor;
        int interpolation;
        IppStatus want;
    } cases[] = {
        {{0, 0, 2, 2}, 0.0, IPPI_INTER_NN, ippStsResizeFactorErr},
        {{0, 0, 2, 2}, NAN, IPPI_INTER_NN, ippStsResizeFactorErr},
        {{0, 0, 2, 2}, 1.0, 2, ippStsInterpolationErr},
        {{2, 0, 2, 2}, 1.0, IPPI_INTER_NN, ippStsWrongIntersectROI},
        {{0, 0, 0, 2}, 1.0, IPPI_INTER_NN, ippStsSizeErr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ippiResize_8u_C3R(src, two, 6, c.roi, dst, 6, two, c.factor, c.factor, c.interpolation),
            c.want);
    EXPECT_EQ(ippiResize_8u_C3R(nullptr, two, 6, {0, 0, 2, 2}, dst, 6, two, 1, 1, IPPI_INTER_NN),
              ippStsNullPtrErr);
}

TEST(ImagingMean, MatchesTheReferenceOverAPaddedRegion) {
    Image<Ipp8u> image(33, 17, 3, 7, 255, 3);
    Ipp64f mean[3];
    ASSERT_EQ(ippiMean_8u_C3R(image.data(), image.step, {33, 17}, mean), ippStsNoErr);
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; ++x)
                sum += image.at(y, 3 * x + c);
        // The sum is an exact integer, at most 561 * 255 = 143055, so only the division can round
        // and a comparison within a few units in the last place is enough.
        EXPECT_DOUBLE_EQ(mean[c], sum / (33 * 17)) << c;
    }
    EXPECT_EQ(ippiMean_8u_C3R(image.data(), 0, {33, 17}, mean), ippStsStepErr);
}

// Runs one histogram primitive with the same levels on every channel and compares levels and
// counts with the definition.
template <class T, int C, class F>
void check_histogram(F primitive, Image<T>& image, int n, Ipp32s lower, Ipp32s upper) {
    // The vectors own the memory; the pointer arrays below give the primitive one address per
    // channel. n must be at least 2, since the expected levels divide by n - 1.
    std::vector<Ipp32s> hist[C], levels[C];
    Ipp32s *hist_p[C], *levels_p[C];
    int n_levels[C];
    Ipp32s lowers[C], uppers[C];
    for (int c = 0; c < C; ++c) {
        // The filler -7 cannot be a count, so an unwritten bin is visible. hist gets n entries
        // although n - 1 are bins, and the spare last entry reveals a write past the end.
        hist[c].assign(size_t(n), -7);
        levels[c].assign(size_t(n), -7);
        hist_p[c] = hist[c].data();
        levels_p[c] = levels[c].data();
        n_levels[c] = n;
        lowers[c] = lower;
        uppers[c] = upper;
    }
    ASSERT_EQ(primitive(image.data(), image.step, IppiSize{image.width, image.height}, hist_p,
                        levels_p, n_levels, lowers, uppers),
              ippStsNoErr);
    for (int c = 0; c < C; ++c) {
        // Levels are spaced evenly and truncated: 5 levels from 10 to 200 give 10, 57, 105, 152
        // and 200. The product is taken in long long so that it cannot overflow 32 bits.
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(levels[c][k], Ipp32s(lower + (long long)k * (upper - lower) / (n - 1)));
        std::vector<Ipp32s> want(size_t(n - 1), 0);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                // Bins include their lower level and exclude their upper one: with those five
                // levels, 56 counts in bin 0, 57 in bin 1, and 200 is not counted.
                const long long v = image.at(y, x * C + c);
                for (int k = 0; k + 1 < n; ++k)
                    if (levels[c][k] <= v && v < levels[c][k + 1])
                        ++want[size_t(k)];
            }
        EXPECT_EQ(std::vector<Ipp32s>(hist[c].begin(), hist[c].end() - 1), want) << "channel " << c;
        EXPECT_EQ(hist[c].back(), -7) << "only n - 1 bins are written";
    }
}

TEST(ImagingHistogram, EvenLevelsMatchTheDefinition) {
    // The viewer's levels: 255 from 0 to 254 (254 and 255 fall outside), 1024 from 0 to 1023.
    Image<Ipp8u> bgr(21, 9, 3, 3, 255, 4);
    check_histogram<Ipp8u, 3>(ippiHistogramEven_8u_C3R, bgr, 255, 0, 254);
    // The range does not divide evenly into 4 bins, so this call checks the truncation of the
    // levels.
    check_histogram<Ipp8u, 3>(ippiHistogramEven_8u_C3R, bgr, 5, 10, 200);
    Image<Ipp8u> pairs(10, 9, 4, 2, 255, 5);
    check_histogram<Ipp8u, 4>(ippiHistogramEven_8u_C4R, pairs, 255, 0, 254);
    Image<Ipp16u> wide(10, 9, 4, 6, 1023, 6);
    check_histogram<Ipp16u, 4>(ippiHistogramEven_16u_C4R, wide, 1024, 0, 1023);
    // Six bins over a span of 800 are uneven too: the levels are 100, 233, 366, 500, 633, 766 and
    // 900.
    check_histogram<Ipp16u, 4>(ippiHistogramEven_16u_C4R, wide, 7, 100, 900);
}

TEST(ImagingHistogram, RefusesTooFewLevels) {
    Ipp8u pixel[3] = {};
    Ipp32s h[3][2], l[3][2];
    Ipp32s* hist[3] = {h[0], h[1], h[2]};
    Ipp32s* levels[3] = {l[0], l[1], l[2]};
    // One level bounds no bin. The bad count sits in the middle channel, so checking just the
    // first would miss it.
    int n[3] = {2, 1, 2};
    Ipp32s lower[3] = {}, upper[3] = {255, 255, 255};
    EXPECT_EQ(ippiHistogramEven_8u_C3R(pixel, 3, {1, 1}, hist, levels, n, lower, upper),
              ippStsHistoNofLevelsErr);
    // The level count is made valid again below, which leaves the null histogram pointer of the
    // last channel as the sole reason to refuse.
    hist[2] = nullptr;
    n[1] = 2;
    EXPECT_EQ(ippiHistogramEven_8u_C3R(pixel, 3, {1, 1}, hist, levels, n, lower, upper),
              ippStsNullPtrErr);
}

} // namespace
