/*
 * Checks ORVSDI_Decode and the code beneath it: argument refusals, unpacking, colour conversion,
 * line order, work memory and table reuse. The usual path builds sample lines, packs them with
 * pack(), runs decode() into a buffer filled with kFill and compares the whole image, padding
 * included, with the scalar reference or with another run. The vector level limit, the work memory
 * limit and the OpenMP thread count outlive a single call, so tests that change them set them back
 * before they end.
 */
#include "ORVSDI.h"
#include "codec/color_tables.h"
#include "codec/decode_image.h"
#include "decode_reference.h"
#include "codec/vector_level.h"
#include "codec/work_memory.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <climits>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Output buffers start with this value, so a byte that still holds it was not written. It is
// nonzero so that it differs from black.
constexpr uint8_t kFill = 0xA5;

// A frame of one repeated pixel pair.
ref::Samples flat(int width, int lines, uint16_t y, uint16_t cb, uint16_t cr) {
    ref::Samples s(lines, std::vector<uint16_t>(2 * size_t(width)));
    for (auto& l : s)
        for (int p = 0; p < width / 2; ++p) {
            l[4 * p] = y;
            l[4 * p + 1] = cb;
            l[4 * p + 2] = y;
            l[4 * p + 3] = cr;
        }
    return s;
}

// Formats other than the 20-bit one are packed as bytes, so callers with 24-bit RGB build their
// raw data themselves.
std::vector<uint8_t> pack(DWORD format, const ref::Samples& s, int width) {
    return format == PIXEL_FORMAT_YCRCB_20BIT ? ref::pack_10bit(s, width)
                                              : ref::pack_8bit(s, width);
}

struct Decoded {
    BYTE status;
    std::vector<uint8_t> image;
};

// Works with positive strides. The stride that the call may write back stays in a local copy;
// tests that check it or go bottom-up call ORVSDI_Decode directly.
Decoded decode(const ORVSDI_CameraData& cd, const std::vector<uint8_t>& raw, DWORD out, int stride,
               int out_lines, const ORVSDI_CSC* csc = nullptr, const ORVSDI_LUT* lut = nullptr) {
    Decoded d{0, std::vector<uint8_t>(size_t(stride) * out_lines, kFill)};
    int s = stride;
    d.status = ORVSDI_Decode(&cd, raw.data(), d.image.data(), &s, out, csc, lut);
    return d;
}

TEST(DecodeArguments, StrideQueryWritesTheMinimumStride) {
    struct Case {
        DWORD pixel_format;
        int width;
        DWORD out;
        int stride_given;
        int want;
    };
    // Output 2 takes 3 bytes per pixel, rounded up to a multiple of 4: 1366 x 3 = 4098 gives 4100.
    // Output 0 takes 4 bytes per pixel (1920 x 4 = 7680) and output 1 takes 2 (1366 x 2 = 2732).
    const Case cases[] = {
        {PIXEL_FORMAT_YCRCB_20BIT, 1920, 2, 0, 5760},
        {PIXEL_FORMAT_YCRCB_20BIT, 1920, 0, 0, 7680},
        {PIXEL_FORMAT_YCRCB_20BIT, 1366, 2, 0, 4100},
        {PIXEL_FORMAT_YCRCB_20BIT, 1366, 1, 0, 2732},
        {PIXEL_FORMAT_YCRCB_16BIT, 1920, 0, 0, 3840}, // output 0 from 8-bit input is output 1
        {PIXEL_FORMAT_RGB_24BIT, 1366, 0, 0, 4100},
        {PIXEL_FORMAT_YCRCB_20BIT, 1920, 2, 5759, 5760},  // too small
        {PIXEL_FORMAT_YCRCB_20BIT, 1920, 2, -5759, 5760}, // too small, bottom-up
    };
    // Single bytes are enough as buffers because these calls have to fail before touching the
    // picture.
    uint8_t raw = 0, out = 0;
    for (const Case& c : cases) {
        const ORVSDI_CameraData cd = ref::camera(c.pixel_format, c.width, 4);
        int stride = c.stride_given;
        // A stride of 0 is the query: it is made without raw data and answers INVALID_PARAMETER
        // although the stride has been filled in.
        const bool query_only = c.stride_given == 0;
        EXPECT_EQ(
            ORVSDI_Decode(&cd, query_only ? nullptr : &raw, &out, &stride, c.out, nullptr, nullptr),
            ORVSDI_STATUS_INVALID_PARAMETER);
        EXPECT_EQ(stride, c.want) << c.width << " out " << c.out;
    }
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 16, 2);
    // 64 would be enough for 16 pixels, yet the missing output buffer also turns the call into a
    // query: 16 x 3 = 48.
    int stride = 64;
    EXPECT_EQ(ORVSDI_Decode(&cd, &raw, nullptr, &stride, 2, nullptr, nullptr), 1);
    EXPECT_EQ(stride, 48);
}

// A null camera record or stride pointer gives 1; an unknown output or pixel format gives 254, and
// in that case the stride is left at 64 as well.
TEST(DecodeArguments, RefusalsWriteNothing) {
    std::vector<uint8_t> raw(1024, 0), out(1024, kFill);
    ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 8, 2);
    int stride = 64;
    EXPECT_EQ(ORVSDI_Decode(nullptr, raw.data(), out.data(), &stride, 2, nullptr, nullptr), 1);
    EXPECT_EQ(ORVSDI_Decode(&cd, raw.data(), out.data(), nullptr, 2, nullptr, nullptr), 1);
    EXPECT_EQ(ORVSDI_Decode(&cd, raw.data(), out.data(), &stride, 3, nullptr, nullptr), 254);
    cd.PixelFormat = 3;
    EXPECT_EQ(ORVSDI_Decode(&cd, raw.data(), out.data(), &stride, 0, nullptr, nullptr), 254);
    EXPECT_EQ(stride, 64);
    EXPECT_EQ(out, std::vector<uint8_t>(1024, kFill));
}

TEST(DecodeTenBit, UnpacksSixSamplesPerWord) {
    // The low 20 bits are a sample of 0 followed by one of 1023, and the pattern repeats, with the
    // top four bits zero. Three pixels make six samples, exactly this word.
    const uint64_t word = 0x0FFC00FFC00FFC00ull;
    std::vector<uint8_t> raw(8);
    std::memcpy(raw.data(), &word, 8);
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 3, 1);
    Decoded d = decode(cd, raw, 0, 12, 1);
    ASSERT_EQ(d.status, 0);
    uint16_t got[6];
    std::memcpy(got, d.image.data(), 12);
    EXPECT_EQ(std::vector<uint16_t>(got, got + 6),
              (std::vector<uint16_t>{0, 1023, 0, 1023, 0, 1023}));
}

// White lands on 254, not 255: (235 - 16) x 1.164 = 254.9 is truncated, and in 10 bits (940 - 64)
// x 1.164 = 1019.66 becomes 1019, then 1019 >> 2 = 254. Neutral chroma adds nothing.
TEST(DecodeColour, KnownLevelsGiveWhiteAndBlack) {
    struct Case {
        DWORD format;
        uint16_t y, c;
        uint8_t want;
    };
    const Case cases[] = {
        {PIXEL_FORMAT_YCRCB_16BIT, 235, 128, 254},
        {PIXEL_FORMAT_YCRCB_16BIT, 16, 128, 0},
        {PIXEL_FORMAT_YCRCB_20BIT, 940, 512, 254},
        {PIXEL_FORMAT_YCRCB_20BIT, 64, 512, 0},
    };
    for (const Case& c : cases) {
        const ORVSDI_CameraData cd = ref::camera(c.format, 2, 1);
        Decoded d = decode(cd, pack(c.format, flat(2, 1, c.y, c.c, c.c), 2), 2, 8, 1);
        ASSERT_EQ(d.status, 0);
        EXPECT_EQ(std::vector<uint8_t>(d.image.begin(), d.image.begin() + 6),
                  std::vector<uint8_t>(6, c.want))
            << "Y " << c.y;
    }
}

TEST(DecodeColour, MissingOrAllZeroConverterMeansTheDefaults) {
    std::mt19937 rng(3);
    // Taken literally, zero upper limits would clip the whole picture to black, so equal images
    // show that the defaults were put in.
    ORVSDI_CSC zero{};
    const ORVSDI_CSC defaults = ref::defaults();
    for (DWORD format : {PIXEL_FORMAT_YCRCB_20BIT, PIXEL_FORMAT_YCRCB_16BIT}) {
        const int max = format == PIXEL_FORMAT_YCRCB_20BIT ? 1023 : 255;
        const ref::Samples s = ref::random_samples(rng, 64, 4, max);
        const ORVSDI_CameraData cd = ref::camera(format, 64, 4);
        const std::vector<uint8_t> raw = pack(format, s, 64);
        const Decoded with_defaults = decode(cd, raw, 2, 192, 4, &defaults);
        EXPECT_EQ(decode(cd, raw, 2, 192, 4, &zero).image, with_defaults.image);
        EXPECT_EQ(decode(cd, raw, 2, 192, 4, nullptr).image, with_defaults.image);
    }
}

// Every kernel the processor has (scalar, AVX2, AVX-512) against the scalar reference.
class EveryKernel : public ::testing::TestWithParam<orvsdi::VectorLevel> {
protected:
    // The limit caps the level the decoder picks and holds until it is changed, so TearDown()
    // raises it to the top for the tests that follow.
    void SetUp() override { orvsdi::set_vector_level_limit(GetParam()); }
    void TearDown() override { orvsdi::set_vector_level_limit(orvsdi::VectorLevel::Avx512); }
};

// Converters of four kinds: the defaults (unit gains), random ones, random ones with three equal
// gains and random ones with unit gains; the kernels take a different path for each.
ORVSDI_CSC converter_of_kind(int kind, std::mt19937& rng) {
    if (kind == 0)
        return ref::defaults();
    // Kind 1 keeps its three separate gains, kind 2 copies the red gain to the other two, and kind
    // 3 sets all of them to 1.
    ORVSDI_CSC csc = ref::random_csc(rng);
    if (kind >= 2)
        csc.GreenGain = csc.BlueGain = csc.RedGain = kind == 2 ? csc.RedGain : 1.0f;
    return csc;
}

// The image with blue and red of the pixels of every pixel pair exchanged.
std::vector<uint8_t> red_first(std::vector<uint8_t> image, int width, int stride) {
    // width / 2 * 2 leaves out the last pixel of an odd width, which the decoder does not write.
    for (size_t line = 0; line < image.size(); line += size_t(stride))
        for (size_t o = 0; o < 3 * size_t(width / 2 * 2); o += 3)
            std::swap(image[line + o], image[line + o + 2]);
    return image;
}

// Blue first as ORVSDI_Decode gives it, and red first as the TIFF writer asks for it.
TEST_P(EveryKernel, ConversionMatchesTheScalarReferenceBitForBit) {
    std::mt19937 rng(2024);
    // Whole vector groups, their tails and odd widths, for both depths.
    static const int kWidths[] = {2, 8, 10, 30, 33, 64, 66, 94, 127, 720, 1366, 1920};
    // round varies the conditions at different periods so that they combine: round 6, width 64 in
    // 10 bits, has 3 + 6 % 4 = 5 lines, is interlaced, uses converter kind 2 and the table (6 % 5
    // = 1), and has no extra padding.
    int round = 0;
    for (DWORD format : {PIXEL_FORMAT_YCRCB_20BIT, PIXEL_FORMAT_YCRCB_16BIT}) {
        const int depth = format == PIXEL_FORMAT_YCRCB_20BIT ? 10 : 8;
        for (int width : kWidths) {
            ++round;
            const int lines = 3 + round % 4;
            const bool interlaced = round % 3 == 0;
            const ORVSDI_CSC csc = converter_of_kind(round % 4, rng);
            const ORVSDI_LUT lut = ref::random_lut(rng);
            const ORVSDI_LUT* use_lut = round % 5 == 1 ? &lut : nullptr;

            const ref::Samples s = ref::random_samples(rng, width, lines, (1 << depth) - 1);
            const ORVSDI_CameraData cd = ref::camera(format, width, lines, interlaced);
            // Odd rounds get 4 spare bytes per line: width 33 needs 99, rounded to 100, and in
            // round 5 takes 104. The comparison covers them, so a store beyond the line end is
            // noticed.
            const int stride = ((3 * width + 3) & ~3) + 4 * (round % 2);
            const std::vector<uint8_t> raw = pack(format, s, width);
            const Decoded got = decode(cd, raw, 2, stride, lines, &csc, use_lut);
            ASSERT_EQ(got.status, 0);
            ASSERT_EQ(got.image, ref::decode_bgr(cd, s, depth, csc, use_lut, stride, kFill))
                << "depth " << depth << " width " << width << " converter " << round % 4;
            std::vector<uint8_t> rgb(got.image.size(), kFill);
            int rgb_stride = stride;
            // ORVSDI_Decode takes no channel order, so the red-first picture comes from
            // decode_image() directly, with a stride variable of its own.
            ASSERT_EQ(orvsdi::decode_image(&cd, raw.data(), rgb.data(), &rgb_stride, 2, &csc,
                                           use_lut, orvsdi::ChannelOrder::Rgb),
                      0);
            ASSERT_EQ(rgb, red_first(got.image, width, stride))
                << "red first, depth " << depth << " width " << width;
        }
    }
}

// Converters whose products leave the int range or are not numbers, and offsets at the int
// limits: every kernel writes what the scalar one writes.
TEST_P(EveryKernel, ExtremeConvertersMatchTheScalarKernel) {
    const auto extreme = ref::uniform_csc;
    // One converter with a different trouble per channel: red gets a huge negative gain and the
    // lowest offset, green a gain that is not a number, blue the highest offset.
    ORVSDI_CSC mixed = extreme(INT_MAX, -1e30f, 1.0f);
    mixed.RedGain = -1e30f;
    mixed.GreenGain = std::numeric_limits<float>::quiet_NaN();
    mixed.RedOffset = -128;
    mixed.BlueOffset = 127;
    const ORVSDI_CSC converters[] = {extreme(INT_MIN, 1e30f, 1.0f), extreme(INT_MAX, 1e30f, 3e9f),
                                     extreme(INT_MIN + 5, 2e9f, 1.0f),
                                     extreme(0, std::numeric_limits<float>::infinity(), 1.0f),
                                     mixed};
    std::mt19937 rng(99);
    const int width = 70, lines = 2;
    for (DWORD format : {PIXEL_FORMAT_YCRCB_20BIT, PIXEL_FORMAT_YCRCB_16BIT}) {
        const ref::Samples s =
            ref::random_samples(rng, width, lines, format == PIXEL_FORMAT_YCRCB_20BIT ? 1023 : 255);
        const ORVSDI_CameraData cd = ref::camera(format, width, lines);
        const std::vector<uint8_t> raw = pack(format, s, width);
        for (const ORVSDI_CSC& csc : converters) {
            const int stride = (3 * width + 3) & ~3;
            // Expected values come from the scalar kernel instead of ref::decode_bgr(), whose
            // plain float-to-int conversion is undefined in C++ for values outside the int range.
            const Decoded got = decode(cd, raw, 2, stride, lines, &csc);
            orvsdi::set_vector_level_limit(orvsdi::VectorLevel::Scalar);
            const Decoded want = decode(cd, raw, 2, stride, lines, &csc);
            // The level under test has to be back before the next converter, or got would also
            // come from the scalar kernel.
            orvsdi::set_vector_level_limit(GetParam());
            ASSERT_EQ(got.status, 0);
            ASSERT_EQ(got.image, want.image) << "format " << format << " Y1 " << csc.Y1;
        }
    }
}

TEST_P(EveryKernel, UnpackKeepsTheSamplesOfEveryWidth) {
    std::mt19937 rng(7);
    for (int width : {2, 6, 24, 26, 48, 94, 720, 1366}) {
        const ref::Samples s = ref::random_samples(rng, width, 3, 1023);
        const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, width, 3);
        const std::vector<uint8_t> raw = ref::pack_10bit(s, width);
        // Minimum strides plus 8 and 4 bytes, which gives room to see a write behind the line.
        const int stride0 = width * 4 + 8, stride1 = width * 2 + 4;
        Decoded d0 = decode(cd, raw, 0, stride0, 3);
        Decoded d1 = decode(cd, raw, 1, stride1, 3);
        ASSERT_EQ(d0.status, 0);
        ASSERT_EQ(d1.status, 0);
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 2 * width; ++k) {
                uint16_t v;
                std::memcpy(&v, &d0.image[size_t(i) * stride0 + 2 * k], 2);
                ASSERT_EQ(v, s[i][k]) << width << " line " << i << " sample " << k;
                // Output 1 keeps video levels: the sample shifted right by 2.
                ASSERT_EQ(d1.image[size_t(i) * stride1 + k], s[i][k] >> 2);
            }
            // The first byte behind the samples still holds the fill, so the last vector store has
            // not run over the line.
            EXPECT_EQ(d0.image[size_t(i) * stride0 + 4 * width], kFill);
            EXPECT_EQ(d1.image[size_t(i) * stride1 + 2 * width], kFill);
        }
    }
}

std::vector<orvsdi::VectorLevel> available_kernels() {
    std::vector<orvsdi::VectorLevel> levels;
    for (auto level :
         {orvsdi::VectorLevel::Scalar, orvsdi::VectorLevel::Avx2, orvsdi::VectorLevel::Avx512}) {
        // Asks for a level and looks at what is really in force: where the processor lacks it,
        // vector_level() answers something else and the level is left out.
        orvsdi::set_vector_level_limit(level);
        if (orvsdi::vector_level() == level)
            levels.push_back(level);
    }
    orvsdi::set_vector_level_limit(orvsdi::VectorLevel::Avx512);
    return levels;
}

// GoogleTest puts this into the test name, which requires letters, digits or underscores and no
// duplicates.
std::string kernel_name(const ::testing::TestParamInfo<orvsdi::VectorLevel>& info) {
    switch (info.param) {
    case orvsdi::VectorLevel::Avx512:
        return "Avx512";
    case orvsdi::VectorLevel::Avx2:
        return "Avx2";
    default:
        return "Scalar";
    }
}

INSTANTIATE_TEST_SUITE_P(Decode, EveryKernel, ::testing::ValuesIn(available_kernels()),
                         kernel_name);

TEST(DecodeLayout, NegativeStrideWritesBottomUp) {
    const ref::Samples s = flat(1920, 2, 940, 512, 512);
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 1920, 2);
    const std::vector<uint8_t> raw = ref::pack_10bit(s, 1920);
    std::vector<uint8_t> image(2 * 5760, kFill);
    int stride = -5760;
    // The pointer marks the first picture line, here the last line in memory; the second is
    // written 5760 bytes before it. The image bytes all being 254 shows that both were reached.
    ASSERT_EQ(ORVSDI_Decode(&cd, raw.data(), image.data() + 5760, &stride, 2, nullptr, nullptr), 0);
    EXPECT_EQ(image, std::vector<uint8_t>(2 * 5760, 254));
    EXPECT_EQ(stride, -5760);

    // Line k of the picture lands k strides below the first one.
    ref::Samples two = flat(4, 2, 940, 512, 512);
    // White first line, black second line: bottom-up, the black one must fill the first 12 bytes
    // and the white one the last 12.
    two[1] = flat(4, 1, 64, 512, 512)[0];
    const ORVSDI_CameraData small = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 4, 2);
    std::vector<uint8_t> out(24, kFill);
    stride = -12;
    ASSERT_EQ(ORVSDI_Decode(&small, ref::pack_10bit(two, 4).data(), out.data() + 12, &stride, 2,
                            nullptr, nullptr),
              0);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12), std::vector<uint8_t>(12, 0));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 12, out.end()), std::vector<uint8_t>(12, 254));
}

// Each source line carries its index as luma (or as the blue byte of BGR input); the output
// line order tells how the fields were woven.
std::vector<int> woven_order(DWORD format, DWORD out, int height, bool single_field) {
    const int width = 2;
    ref::Samples s;
    for (int i = 0; i < height; ++i)
        s.push_back(
            flat(width, 1, uint16_t(100 + i), 512 >> (format ? 2 : 0), 512 >> (format ? 2 : 0))[0]);
    std::vector<uint8_t> raw;
    if (format == PIXEL_FORMAT_RGB_24BIT) {
        raw.assign(size_t(height) * 8, 0);
        for (int i = 0; i < height; ++i)
            raw[size_t(i) * 8] = uint8_t(100 + i);
    } else {
        raw = pack(format, s, width);
    }
    const ORVSDI_CameraData cd = ref::camera(format, width, height, true, single_field);
    const int stride = 16;
    Decoded d = decode(cd, raw, out, stride, height);
    EXPECT_EQ(d.status, 0);
    std::vector<int> order;
    const int out_lines = single_field ? height / 2 : height;
    for (int k = 0; k < out_lines; ++k) {
        const uint8_t first = d.image[size_t(k) * stride];
        // The fill 0xA5 is 165, well above the markers from 100 up, so an unwritten line cannot be
        // taken for a source line.
        if (first == kFill) {
            order.push_back(-1);
        } else if (out == 0) {
            uint16_t v;
            std::memcpy(&v, &d.image[size_t(k) * stride], 2);
            order.push_back(v - 100);
        } else {
            order.push_back(first - 100);
        }
    }
    return order;
}

TEST(DecodeLayout, WeavesFieldsAndDecodesSingleFields) {
    struct Case {
        DWORD format, out;
        int height;
        bool single_field;
        std::vector<int> want; // source line of each output line, -1 when not written
    };
    const Case cases[] = {
        {PIXEL_FORMAT_YCRCB_20BIT, 0, 6, false, {0, 3, 1, 4, 2, 5}},
        {PIXEL_FORMAT_YCRCB_20BIT, 0, 5, false, {0, 3, 1, 4, 2}},
        {PIXEL_FORMAT_YCRCB_16BIT, 1, 6, false, {0, 3, 1, 4, 2, 5}},
        {PIXEL_FORMAT_YCRCB_16BIT, 1, 5, false, {0, 2, 1, 3, -1}},
        {PIXEL_FORMAT_RGB_24BIT, 2, 5, false, {0, 2, 1, 3, -1}},
        {PIXEL_FORMAT_RGB_24BIT, 2, 4, false, {0, 2, 1, 3}},
        {PIXEL_FORMAT_YCRCB_20BIT, 0, 6, true, {0, 1, 2}},
        {PIXEL_FORMAT_YCRCB_16BIT, 1, 7, true, {0, 1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(woven_order(c.format, c.out, c.height, c.single_field), c.want)
            << "format " << c.format << " height " << c.height;
}

TEST(DecodeColour, WovenBgrMatchesTheReference) {
    std::mt19937 rng(11);
    // The odd height matters: in BGR output both depths split 5 lines as 3 and 2, unlike 8-bit
    // input to output 1 above.
    for (int height : {5, 6}) {
        for (DWORD format : {PIXEL_FORMAT_YCRCB_20BIT, PIXEL_FORMAT_YCRCB_16BIT}) {
            const int depth = format == PIXEL_FORMAT_YCRCB_20BIT ? 10 : 8;
            const ref::Samples s = ref::random_samples(rng, 40, height, (1 << depth) - 1);
            const ORVSDI_CameraData cd = ref::camera(format, 40, height, true);
            const ORVSDI_CSC csc = ref::defaults();
            EXPECT_EQ(decode(cd, pack(format, s, 40), 2, 120, height).image,
                      ref::decode_bgr(cd, s, depth, csc, nullptr, 120, kFill));
        }
    }
}

TEST(DecodeMemory, MissingWorkMemoryReturnsFiveAndWritesNothing) {
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 64, 4);
    const std::vector<uint8_t> raw = ref::pack_10bit(flat(64, 4, 940, 512, 512), 64);
    // The limit is lowered just for the three calls and lifted with 0 before the checks, so a
    // failing check cannot leave it in force.
    orvsdi::set_work_memory_limit(16);
    const Decoded to_bgr = decode(cd, raw, 2, 192, 4);
    const Decoded to_yc = decode(cd, raw, 1, 128, 4);
    const Decoded unpacked = decode(cd, raw, 0, 256, 4); // needs no work memory
    orvsdi::set_work_memory_limit(0);
    EXPECT_EQ(to_bgr.status, ORVSDI_STATUS_NO_MEMORY);
    EXPECT_EQ(to_bgr.image, std::vector<uint8_t>(192 * 4, kFill));
    EXPECT_EQ(to_yc.status, ORVSDI_STATUS_NO_MEMORY);
    EXPECT_EQ(unpacked.status, 0);
    EXPECT_EQ(decode(cd, raw, 2, 192, 4).status, 0);
}

TEST(DecodeTables, ConcurrentDecodesWithDifferentConvertersNeverMix) {
    std::mt19937 rng(5);
    const ref::Samples s = ref::random_samples(rng, 96, 8, 1023);
    const ORVSDI_CameraData cd = ref::camera(PIXEL_FORMAT_YCRCB_20BIT, 96, 8);
    const std::vector<uint8_t> raw = ref::pack_10bit(s, 96);
    const ORVSDI_CSC a = ref::defaults();
    ORVSDI_CSC b = ref::defaults();
    // Both changed values go into the colour tables, so a call that picked up the other
    // converter's tables would give a different image; ASSERT_NE below confirms that the two
    // pictures differ.
    b.RedGain = 0.5f;
    b.YOff = 0;
    const std::vector<uint8_t> want_a = ref::decode_bgr(cd, s, 10, a, nullptr, 288, kFill);
    const std::vector<uint8_t> want_b = ref::decode_bgr(cd, s, 10, b, nullptr, 288, kFill);
    ASSERT_NE(want_a, want_b);
    auto worker = [&](const ORVSDI_CSC& csc, const std::vector<uint8_t>& want, int& bad) {
        // 200 rounds per thread let the two converters overlap many times. Each thread counts in
        // its own variable, which is read after join().
        for (int i = 0; i < 200; ++i)
            if (decode(cd, raw, 2, 288, 8, &csc).image != want)
                ++bad;
    };
    int bad_a = 0, bad_b = 0;
    // The scalar kernel reads the tables; the AVX-512 one needs none.
    orvsdi::set_vector_level_limit(orvsdi::VectorLevel::Scalar);
    std::thread ta(worker, std::cref(a), std::cref(want_a), std::ref(bad_a));
    std::thread tb(worker, std::cref(b), std::cref(want_b), std::ref(bad_b));
    ta.join();
    tb.join();
    orvsdi::set_vector_level_limit(orvsdi::VectorLevel::Avx512);
    EXPECT_EQ(bad_a, 0);
    EXPECT_EQ(bad_b, 0);
}

// Pictures large enough to be shared out between threads, decoded by two callers at once (one
// of them finds the team taken), match the reference whatever the split.
TEST(DecodeTables, SharedOutPicturesMatchTheReference) {
    std::mt19937 rng(11);
    // 67 is a prime number, so no team of 2 to 66 threads gets equal shares of the lines.
    const int width = 1920, lines = 67;
    const ORVSDI_CSC csc = ref::random_csc(rng);
    auto worker = [&](DWORD format, bool interlaced, int& bad) {
        const int depth = format == PIXEL_FORMAT_YCRCB_20BIT ? 10 : 8;
        // Each thread needs a generator of its own, as std::mt19937 must not be shared without a
        // lock; the format as seed gives the same picture on each run.
        std::mt19937 own(format);
        const ref::Samples s = ref::random_samples(own, width, lines, (1 << depth) - 1);
        const ORVSDI_CameraData cd = ref::camera(format, width, lines, interlaced);
        const std::vector<uint8_t> raw = pack(format, s, width);
        const auto want = ref::decode_bgr(cd, s, depth, csc, nullptr, 3 * width, kFill);
        for (int i = 0; i < 10; ++i)
            if (decode(cd, raw, 2, 3 * width, lines, &csc).image != want)
                ++bad;
    };
    int bad_a = 0, bad_b = 0;
    // The interlaced picture runs alone and is joined first, because ta and tc both count in
    // bad_a. tb and tc then decode at the same time.
    std::thread ta(worker, PIXEL_FORMAT_YCRCB_20BIT, true, std::ref(bad_a));
    ta.join();
    std::thread tb(worker, PIXEL_FORMAT_YCRCB_16BIT, false, std::ref(bad_b));
    std::thread tc(worker, PIXEL_FORMAT_YCRCB_20BIT, false, std::ref(bad_a));
    tb.join();
    tc.join();
    EXPECT_EQ(bad_a, 0);
    EXPECT_EQ(bad_b, 0);
}

// Whatever number of threads the caller allows (and so whatever piece size), every output is the
// one-thread output, and BGR is the reference's.
TEST(DecodeTables, EveryThreadCountGivesTheSameImage) {
    std::mt19937 rng(23);
    const int width = 1366, lines = 67; // pieces of uneven length; 4100-byte BGR lines
    const ORVSDI_CSC csc = ref::random_csc(rng);
    const ORVSDI_LUT lut = ref::random_lut(rng);
    struct Case {
        DWORD format;
        bool interlaced;
        DWORD out;
    } cases[] = {{PIXEL_FORMAT_YCRCB_20BIT, true, 2}, {PIXEL_FORMAT_YCRCB_20BIT, false, 2},
                 {PIXEL_FORMAT_YCRCB_16BIT, true, 2}, {PIXEL_FORMAT_YCRCB_20BIT, false, 1},
                 {PIXEL_FORMAT_YCRCB_20BIT, true, 0}, {PIXEL_FORMAT_YCRCB_16BIT, false, 1},
                 {PIXEL_FORMAT_RGB_24BIT, true, 2}};
    // The thread count is a setting of the calling thread and would affect later tests, so it is
    // put back at the end.
    const int allowed = omp_get_max_threads();
    for (const Case& c : cases) {
        const int depth = c.format == PIXEL_FORMAT_YCRCB_20BIT ? 10 : 8;
        const ref::Samples s = ref::random_samples(rng, width, lines, (1 << depth) - 1);
        const ORVSDI_CameraData cd = ref::camera(c.format, width, lines, c.interlaced);
        std::vector<uint8_t> raw = c.format == PIXEL_FORMAT_RGB_24BIT
                                       ? std::vector<uint8_t>(4100 * size_t(lines))
                                       : pack(c.format, s, width);
        for (size_t i = 0; c.format == PIXEL_FORMAT_RGB_24BIT && i < raw.size(); ++i)
            raw[i] = uint8_t(rng());
        const int stride = c.out == 0 ? 4 * width : c.out == 1 ? 2 * width : 4100;
        omp_set_num_threads(1);
        const Decoded one = decode(cd, raw, c.out, stride, lines, &csc, &lut);
        ASSERT_EQ(one.status, 0);
        // The reference covers conversions from YCrCb to BGR; the other outputs are checked
        // against the one-thread image.
        if (c.out == 2 && c.format != PIXEL_FORMAT_RGB_24BIT) {
            EXPECT_EQ(one.image, ref::decode_bgr(cd, s, depth, csc, &lut, stride, kFill))
                << "format " << c.format;
        }
        for (int threads : {2, 3, 5, 8, 64}) {
            omp_set_num_threads(threads);
            EXPECT_EQ(decode(cd, raw, c.out, stride, lines, &csc, &lut).image, one.image)
                << "format " << c.format << " out " << c.out << ", " << threads << " threads";
        }
    }
    omp_set_num_threads(allowed);
}

TEST(DecodeTables, SetsAreKeptPerDepthAndConverterValues) {
    // Drops the sets that earlier tests left, so the comparisons start from a known state.
    orvsdi::reset_color_tables();
    ORVSDI_CSC csc = ref::defaults();
    const auto first = orvsdi::acquire_color_tables(csc, 10);
    csc.RMax = 200; // clip limits are not part of the tables
    // The same set comes back: limits are applied after the table lookup, so converters that
    // differ there can share it.
    EXPECT_EQ(orvsdi::acquire_color_tables(csc, 10), first);
    EXPECT_NE(orvsdi::acquire_color_tables(csc, 8), first);
    csc.BlueGain = 1.5f;
    const auto other = orvsdi::acquire_color_tables(csc, 8);
    EXPECT_EQ(other->depth, 8);
    EXPECT_EQ(other->built_from.BlueGain, 1.5f);
    EXPECT_EQ(first->y_r[940], 1019); // (940 - 64) x 1.164 = 1019.66, truncated
}

} // namespace
