/*
 * Converts single YCrCb pixels to packed RGB values and compares them with numbers worked out
 * beforehand, for 10-bit and 8-bit samples. The first test covers the default converter, sample
 * masking, offsets and clip limits, the second the lookup table applied to the converted channels,
 * and the third converters with extreme coefficients. A null converter selects the default and a
 * null table leaves the channels unmapped. Each test collects its results in a table of cases or
 * compares them directly, with no state shared between tests.
 */
#include "ORVSDI.h"
#include "decode_reference.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Red is in the lowest byte: rgb(254, 127, 1) is 0x00017FFE. Nothing is masked, so a value above
// 255 would spill into the next channel.
DWORD rgb(int r, int g, int b) {
    return DWORD(r) | DWORD(g) << 8 | DWORD(b) << 16;
}

TEST(PixelConversion, UsesTheCardsFixedPointForm) {
    // Both converters start from the defaults, so a changed result can only come from the fields
    // set here.
    ORVSDI_CSC offsets = ref::defaults();
    offsets.RedOffset = -5;
    offsets.BlueOffset = -128; // sign-magnitude has no -128: travels as 0x80, which is 0
    ORVSDI_CSC limits = ref::defaults();
    limits.GMax = 100;
    limits.RMin = 20;
    struct Case {
        const char* what;
        DWORD got, want;
    };
    // In the mask cases 0x30200 counts as 0x0200 = 512 and 0x7780 as 0x80 = 128, the neutral
    // chroma values. With the offsets, red falls from 127 to 122 while blue stays at 127. With the
    // limits, black is raised to 20 in red and white is cut to 100 in green.
    const Case cases[] = {
        {"10-bit white", ORVSDI_YCrCb10ToRGB(940, 512, 512, nullptr, nullptr), rgb(254, 254, 254)},
        {"10-bit black", ORVSDI_YCrCb10ToRGB(64, 512, 512, nullptr, nullptr), rgb(0, 0, 0)},
        {"8-bit white", ORVSDI_YCrCb8ToRGB(235, 128, 128, nullptr, nullptr), rgb(254, 254, 254)},
        {"8-bit black", ORVSDI_YCrCb8ToRGB(16, 128, 128, nullptr, nullptr), rgb(0, 0, 0)},
        // Only the low 16 (10-bit) or 8 (8-bit) bits of a sample count.
        {"10-bit mask", ORVSDI_YCrCb10ToRGB(0x10000 + 940, 0x30200, 512, nullptr, nullptr),
         rgb(254, 254, 254)},
        {"8-bit mask", ORVSDI_YCrCb8ToRGB(0x100 + 235, 128, 0x7780, nullptr, nullptr),
         rgb(254, 254, 254)},
        {"offsets", ORVSDI_YCrCb10ToRGB(502, 512, 512, &offsets, nullptr), rgb(122, 127, 127)},
        {"limits", ORVSDI_YCrCb10ToRGB(64, 512, 512, &limits, nullptr), rgb(20, 0, 0)},
        {"limits white", ORVSDI_YCrCb10ToRGB(940, 512, 512, &limits, nullptr), rgb(254, 100, 254)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(PixelConversion, LookupTableMapsEachChannel) {
    ORVSDI_LUT lut{};
    for (int i = 0; i < 256; ++i)
        lut.Entries[i] = {uint8_t(255 - i), uint8_t(i / 2), uint8_t(i), uint8_t(i)};
    // White converts to 254 in each channel before the table is applied: red stays 254, green
    // becomes 254 / 2 = 127 and blue 255 - 254 = 1. Black gives blue 255 in the same way.
    EXPECT_EQ(ORVSDI_YCrCb8ToRGB(235, 128, 128, nullptr, &lut), rgb(254, 127, 1));
    EXPECT_EQ(ORVSDI_YCrCb10ToRGB(64, 512, 512, nullptr, &lut), rgb(0, 0, 255));
}

// Coefficients far beyond the card's range (1e30 becomes the card form's most negative value)
// and offsets at the int limits: each channel lands on the side of its clip range that the
// exact arithmetic gives.
TEST(PixelConversion, ExtremeConvertersClipWithoutOverflow) {
    const auto extreme = ref::uniform_csc;
    const ORVSDI_CSC low = extreme(INT_MIN, 1e30f, 1.0f);
    const ORVSDI_CSC high = extreme(INT_MAX, 1e30f, 1.0f);
    // The remaining converters start from uniform ones and then change single gains, so that the
    // channels no longer share one extreme.
    ORVSDI_CSC gains = extreme(INT_MIN, 0.0f, 1e30f);
    gains.Y1 = 1e30f;
    ORVSDI_CSC negative_gain = extreme(INT_MAX, 0.0f, 1.0f);
    negative_gain.Y1 = -1e30f;
    negative_gain.RedGain = -1e30f;
    negative_gain.GreenGain = 1e30f;
    struct Case {
        const char* what;
        DWORD got, want;
    };
    // Every expected channel is 0 or 255, an end of the clip range. A sum that wrapped around in
    // int would change sign and land on the opposite end. Green goes against red and blue in the
    // low and high cases, so one common clip value cannot pass.
    const Case cases[] = {
        {"low 10-bit", ORVSDI_YCrCb10ToRGB(940, 512, 512, &low, nullptr), rgb(0, 255, 0)},
        {"low 10-bit max samples", ORVSDI_YCrCb10ToRGB(0xFFFF, 0, 0xFFFF, &low, nullptr),
         rgb(0, 255, 0)},
        {"low 8-bit", ORVSDI_YCrCb8ToRGB(235, 128, 128, &low, nullptr), rgb(0, 255, 0)},
        {"high 10-bit", ORVSDI_YCrCb10ToRGB(940, 512, 512, &high, nullptr), rgb(255, 0, 255)},
        {"high 8-bit", ORVSDI_YCrCb8ToRGB(235, 128, 128, &high, nullptr), rgb(255, 0, 255)},
        {"gains 10-bit", ORVSDI_YCrCb10ToRGB(940, 512, 512, &gains, nullptr), rgb(255, 255, 255)},
        {"gains 8-bit", ORVSDI_YCrCb8ToRGB(235, 128, 128, &gains, nullptr), rgb(255, 255, 255)},
        {"negative gain 10-bit", ORVSDI_YCrCb10ToRGB(940, 512, 512, &negative_gain, nullptr),
         rgb(0, 0, 255)},
        {"negative gain 8-bit", ORVSDI_YCrCb8ToRGB(235, 128, 128, &negative_gain, nullptr),
         rgb(0, 0, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

} // namespace
