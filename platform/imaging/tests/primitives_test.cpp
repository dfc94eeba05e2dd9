/*
 * Exercises the ippi copy, plane-split, shift, bit-reduction and channel-swap primitives on small
 * in-memory images. The tests fill buffers with known samples, call a primitive with row steps
 * given in bytes, and compare the resulting buffer with literals or with a scalar loop. Bytes set
 * to 0xEE mark memory that a primitive has no business writing. The last test feeds in bad
 * arguments and checks both the status codes and that its sample buffers kept their contents. No
 * state passes between tests, so their order does not matter.
 */
#include "ipp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ImagingCopy, CopiesRegionAndLeavesRowPaddingAlone) {
    // Two rows of 2 three-channel pixels with 2 bytes of padding per row on both sides.
    std::vector<Ipp8u> src = {1, 2, 3, 4, 5, 6, 90, 91, 7, 8, 9, 10, 11, 12, 92, 93};
    // The filler differs from the source padding (90 to 93), so a copy of whole 8-byte steps
    // instead of the 6 pixel bytes would show up.
    std::vector<Ipp8u> dst(16, 0xEE);
    ASSERT_EQ(ippiCopy_8u_C3R(src.data(), 8, dst.data(), 8, {2, 2}), ippStsNoErr);
    const std::vector<Ipp8u> want = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
    EXPECT_EQ(dst, want);

    // Steps count bytes, not samples: three 16-bit samples make a step of 6, and a region width of
    // 2 leaves the third one as padding.
    std::vector<Ipp16u> src16 = {1, 1023, 0xAAAA, 7, 8, 0xBBBB};
    std::vector<Ipp16u> dst16(6, 0);
    ASSERT_EQ(ippiCopy_16u_C1R(src16.data(), 6, dst16.data(), 6, {2, 2}), ippStsNoErr);
    EXPECT_EQ(dst16, (std::vector<Ipp16u>{1, 1023, 0, 7, 8, 0}));
}

// Every width around the sixteen-pixel blocks, on padded rows: the planes hold what a plain loop
// puts there, and the padding after each plane row stays untouched.
TEST(ImagingCopy, SplitsPixelsIntoPlanesAsAScalarLoopDoes) {
    for (int width : {1, 15, 16, 17, 31, 33, 64, 1920}) {
        SCOPED_TRACE(width);
        // The odd extras make the two steps differ: width 16 gives 53 and 23, so later rows start
        // at offsets that are not multiples of 16.
        const int height = 3, src_step = width * 3 + 5, dst_step = width + 7;
        std::vector<Ipp8u> src(size_t(src_step) * height);
        // i * 7 alone repeats after 256 bytes; adding i / 251 shifts the pattern, so data taken
        // from the wrong row is less likely to match.
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = Ipp8u(i * 7 + i / 251);
        std::vector<Ipp8u> planes[3], want[3];
        for (int c = 0; c < 3; ++c) {
            planes[c].assign(size_t(dst_step) * height, 0xEE);
            // Starting from the filled plane puts the 0xEE padding into the expected result as
            // well.
            want[c] = planes[c];
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    want[c][size_t(y) * dst_step + x] = src[size_t(y) * src_step + 3 * x + c];
        }
        Ipp8u* const dst[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        ASSERT_EQ(ippiCopy_8u_C3P3R(src.data(), src_step, dst, dst_step, {width, height}),
                  ippStsNoErr);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(planes[c], want[c]) << "plane " << c;
    }
}

TEST(ImagingBitDepth, ShiftThenReduceKeepsTheTopBitsOfTenBitSamples) {
    // 940 -> 235 and 64 -> 16: a plain right shift by 2, no rounding.
    std::vector<Ipp16u> samples = {0, 1, 3, 64, 512, 940, 1022, 1023};
    // The shift moves ten-bit samples to the top of 16 bits without loss: 1023 becomes 65472,
    // still below 65536.
    ASSERT_EQ(ippiLShiftC_16u_C1IR(6, samples.data(), 16, {8, 1}), ippStsNoErr);
    EXPECT_EQ(samples[7], 1023 << 6);
    // The reduction keeps the high byte: 3 was shifted to 192, which gives 0 here where rounding
    // to nearest would give 1.
    std::vector<Ipp8u> out(8);
    ASSERT_EQ(
        ippiReduceBits_16u8u_C1R(samples.data(), 16, out.data(), 8, {8, 1}, 0, ippDitherNone, 256),
        ippStsNoErr);
    EXPECT_EQ(out, (std::vector<Ipp8u>{0, 0, 0, 16, 128, 235, 255, 255}));

    // A shift by the full sample width must give 0, not leave the sample as it was.
    Ipp16u v = 0xFFFF;
    ASSERT_EQ(ippiLShiftC_16u_C1IR(16, &v, 2, {1, 1}), ippStsNoErr);
    EXPECT_EQ(v, 0);
}

TEST(ImagingSwap, ReordersChannelsInPlace) {
    std::vector<Ipp8u> px = {10, 20, 30, 1, 2, 3, 0xEE};
    // The trailing 0xEE in px lies just past the 6-byte row and catches a write beyond the second
    // pixel.
    const int order[3] = {2, 1, 0};
    ASSERT_EQ(ippiSwapChannels_8u_C3IR(px.data(), 6, {2, 1}, order), ippStsNoErr);
    EXPECT_EQ(px, (std::vector<Ipp8u>{30, 20, 10, 3, 2, 1, 0xEE}));
}

TEST(ImagingErrors, RefusedArgumentsLeaveMemoryUntouched) {
    Ipp8u b[6] = {1, 2, 3, 4, 5, 6};
    Ipp16u w[2] = {1, 2};
    const int good[3] = {0, 1, 2};
    // Index 3 is out of range for three channels, whose valid indices are 0 to 2.
    const int bad[3] = {0, 3, 2};
    Ipp8u p0 = 0, p1 = 0, p2 = 0;
    Ipp8u* const planes[3] = {&p0, &p1, &p2};
    Ipp8u* const no_plane[3] = {&p0, nullptr, &p2};
    struct Case {
        const char* what;
        IppStatus got;
        IppStatus want;
    };
    // Building this array makes the calls, so they have all run before the first status is
    // compared and before memory is checked.
    const Case cases[] = {
        {"null source", ippiCopy_8u_C3R(nullptr, 3, b, 3, {1, 1}), ippStsNullPtrErr},
        {"zero width", ippiCopy_8u_C3R(b, 3, b + 3, 3, {0, 1}), ippStsSizeErr},
        {"negative height", ippiCopy_16u_C1R(w, 2, w + 1, 2, {1, -1}), ippStsSizeErr},
        {"zero step", ippiCopy_16u_C1R(w, 0, w + 1, 2, {1, 1}), ippStsStepErr},
        {"negative step", ippiLShiftC_16u_C1IR(1, w, -4, {1, 1}), ippStsStepErr},
        {"null order", ippiSwapChannels_8u_C3IR(b, 6, {2, 1}, nullptr), ippStsNullPtrErr},
        {"bad order", ippiSwapChannels_8u_C3IR(b, 6, {2, 1}, bad), ippStsChannelOrderErr},
        {"noise", ippiReduceBits_16u8u_C1R(w, 4, b, 6, {2, 1}, 101, ippDitherNone, 256),
         ippStsNoiseValErr},
        {"levels", ippiReduceBits_16u8u_C1R(w, 4, b, 6, {2, 1}, 0, ippDitherNone, 1),
         ippStsDitherLevelsErr},
        {"dithering", ippiReduceBits_16u8u_C1R(w, 4, b, 6, {2, 1}, 0, ippDitherFS, 256),
         ippStsNotSupportedModeErr},
        {"null dst", ippiSwapChannels_8u_C3IR(nullptr, 6, {2, 1}, good), ippStsNullPtrErr},
        {"null plane", ippiCopy_8u_C3P3R(b, 3, no_plane, 1, {1, 1}), ippStsNullPtrErr},
        {"zero plane step", ippiCopy_8u_C3P3R(b, 3, planes, 0, {1, 1}), ippStsStepErr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // The octal escapes spell the initial contents of b, so one comparison after the calls covers
    // them together.
    EXPECT_EQ(std::memcmp(b, "\1\2\3\4\5\6", 6), 0);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], 2);
}

} // namespace
