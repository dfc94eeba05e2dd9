/*
 * Builds one synthetic 10-bit 4:2:2 picture on first use and keeps it, in several packings, for
 * the life of the process. The samples are generated once and each packer lays out those same
 * samples, so contenders reading different formats convert the same content. The BGR copy comes
 * last, because it is decoded from the finished card layout with that layout's camera data.
 * Callers share the one read-only result.
 */
#include "bench_frames.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace bench {

namespace {

using Line = std::vector<uint16_t>; // Y0, Cb, Y1, Cr per pair

// The generator has a fixed seed, so repeated runs of one build measure the same noise.
std::vector<Line> picture() {
    static const uint16_t kBars[8][3] = {{940, 512, 512}, {840, 64, 585},  {678, 663, 64},
                                         {578, 215, 137}, {426, 809, 887}, {326, 361, 960},
                                         {164, 960, 439}, {64, 512, 512}};
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<Line> lines(kHeight, Line(2 * kWidth));
    for (int i = 0; i < kHeight; ++i) {
        for (int p = 0; p < kWidth / 2; ++p) {
            // Pair p starts at pixel 2p, so a bar is 240 pixels wide: p = 120 gives 1920 / 1920 =
            // bar 1, and the last pair, 959, gives 15344 / 1920 = bar 7.
            const auto& bar = kBars[(2 * p * 8) / kWidth];
            // Runs from -100 on the top line to 99 on the bottom one (1079 * 200 / 1080 = 199).
            const int ramp = (i * 200) / kHeight - 100;
            auto at = [&](int v) { return uint16_t(std::clamp(v + noise(rng), 64, 940)); };
            lines[i][4 * p] = at(bar[0] + ramp);
            lines[i][4 * p + 1] = at(bar[1]);
            lines[i][4 * p + 2] = at(bar[0] + ramp);
            lines[i][4 * p + 3] = at(bar[2]);
        }
    }
    return lines;
}

std::vector<uint8_t> pack_card(const std::vector<Line>& lines) {
    // Rounds up to whole words; 3840 samples give 3845 / 6 = 640, which they fill exactly.
    const size_t words = (2 * kWidth + 5) / 6;
    std::vector<uint8_t> raw(words * 8 * kHeight);
    for (int i = 0; i < kHeight; ++i)
        for (size_t j = 0; j < words; ++j) {
            uint64_t w = 0;
            for (size_t k = 0; k < 6 && 6 * j + k < 2 * kWidth; ++k)
                w |= uint64_t(lines[i][6 * j + k]) << (10 * k);
            std::memcpy(&raw[(i * words + j) * 8], &w, 8);
        }
    return raw;
}

// v210: per 16 bytes, Cb0 Y0 Cr0 | Y1 Cb1 Y2 | Cr1 Y3 Cb2 | Y4 Cr2 Y5 at bits 0, 10, 20.
std::vector<uint8_t> pack_v210(const std::vector<Line>& lines, int stride) {
    std::vector<uint8_t> raw(size_t(stride) * kHeight, 0);
    for (int i = 0; i < kHeight; ++i) {
        uint8_t* out = &raw[size_t(i) * stride];
        const Line& l = lines[i];
        // Only whole groups of six pixels are packed, so the width must be a multiple of 6; 1920
        // gives 320 groups.
        for (int g = 0; g < kWidth / 6; ++g) {
            const uint16_t* s = &l[12 * g]; // Y0 Cb0 Y1 Cr0 Y2 Cb1 Y3 Cr1 Y4 Cb2 Y5 Cr2
            const uint32_t w[4] = {uint32_t(s[1]) | uint32_t(s[0]) << 10 | uint32_t(s[3]) << 20,
                                   uint32_t(s[2]) | uint32_t(s[5]) << 10 | uint32_t(s[4]) << 20,
                                   uint32_t(s[7]) | uint32_t(s[6]) << 10 | uint32_t(s[9]) << 20,
                                   uint32_t(s[8]) | uint32_t(s[11]) << 10 | uint32_t(s[10]) << 20};
            std::memcpy(out + 16 * g, w, 16);
        }
    }
    return raw;
}

std::vector<uint8_t> pack_yuyv(const std::vector<Line>& lines) {
    // Dropping the two low bits turns 10-bit levels into 8-bit ones, 940 into 235.
    std::vector<uint8_t> raw(size_t(2) * kWidth * kHeight);
    for (int i = 0; i < kHeight; ++i)
        for (int k = 0; k < 2 * kWidth; ++k)
            raw[size_t(i) * 2 * kWidth + k] = uint8_t(lines[i][k] >> 2);
    return raw;
}

ORVSDI_CameraData camera(DWORD format) {
    ORVSDI_CameraData cd{};
    cd.PixelFormat = format;
    cd.CameraStatus.Width = kWidth;
    cd.CameraStatus.Height = kHeight;
    return cd;
}

Frames make() {
    const std::vector<Line> lines = picture();
    Frames f;
    f.card10 = pack_card(lines);
    // Whole blocks of 48 pixels in 128 bytes: 1967 / 48 = 40 blocks, or 5120 bytes, just the 320
    // groups of 16 that pack_v210 writes.
    f.v210_stride = ((kWidth + 47) / 48) * 128;
    f.v210 = pack_v210(lines, f.v210_stride);
    f.yuyv8 = pack_yuyv(lines);
    f.card10_data = camera(PIXEL_FORMAT_YCRCB_20BIT);
    f.yuyv8_data = camera(PIXEL_FORMAT_YCRCB_16BIT);
    f.bgr_data = camera(PIXEL_FORMAT_RGB_24BIT);
    f.bgr.resize(size_t(3) * kWidth * kHeight);
    int stride = 3 * kWidth;
    ORVSDI_Decode(&f.card10_data, f.card10.data(), f.bgr.data(), &stride, 2, nullptr, nullptr);
    return f;
}

} // namespace

const Frames& frames() {
    static const Frames f = make();
    return f;
}

} // namespace bench
