// Grabs: the planes hold the card's frame (progressive in one pass, interlaced fields woven),
// global variable 64 is 0 only while the images are made, and a grab that gets no frame of the
// open's size makes no image.
#include "halcon_fixture.h"

#include <algorithm>

namespace halcon_test {
namespace {

using Grab = HalconTest;
using velm::sim::Pattern;

// The byte the card's default converter gives every channel of a ramp row: luma 4 x row on the
// 10-bit scale, neutral chroma.
uint8_t ramp_byte(int row) {
    const int y = 297 * (((4 * row) & 0x3FF) - 64);
    return uint8_t(std::clamp((((y >> 8) * 256) >> 10), 0, 255));
}

int64_t global64() {
    int64_t value = -1;
    EXPECT_EQ(HAccessGlVar(nullptr, 64, GV_READ_INFO, &value, 0, nullptr, nullptr, 0), HACQ_OK);
    return value;
}

// The rows the planes hold that differ from the ramp; the grab runs on a host thread, not the
// open's.
TEST_F(Grab, PlanesHoldTheRampRowsProgressiveAndInterlaced) {
    for (const char* standard : {"1080p25", "1080i50"}) {
        SCOPED_TRACE(standard);
        boot(standard, Pattern::ramp);
        auto handle = open_rgb();
        ASSERT_TRUE(handle);
        Images images;
        ASSERT_EQ(stepped([&] { return host().grab(*handle, images); }), HACQ_OK);
        ASSERT_EQ(images.size(), 3u);
        int wrong = 0;
        for (size_t c = 0; c < 3; ++c)
            for (int row = 0; row < 1080; ++row) {
                const uint8_t* line = images[c].plane + size_t(row) * 1920;
                const bool same =
                    std::all_of(line, line + 1920, [&](uint8_t b) { return b == ramp_byte(row); });
                if (!same && wrong++ < 3)
                    ADD_FAILURE() << "plane " << c << " row " << row << " holds " << int(line[0])
                                  << ", not " << int(ramp_byte(row));
            }
        EXPECT_EQ(wrong, 0);
        images.clear();
        EXPECT_EQ(host().close(*handle), HACQ_OK);
    }
}

// The card's blue-green-red bytes, in that order: blue, then green, then red.
TEST_F(Grab, PlanesKeepTheCardsByteOrder) {
    const struct {
        Pattern pattern;
        size_t bright;
    } colours[] = {{Pattern::blue, 0}, {Pattern::green, 1}, {Pattern::red, 2}};
    for (const auto& colour : colours) {
        SCOPED_TRACE(colour.bright);
        boot("1080p25", colour.pattern);
        auto handle = open_rgb();
        ASSERT_TRUE(handle);
        Images images;
        ASSERT_EQ(stepped([&] { return host().grab(*handle, images); }), HACQ_OK);
        ASSERT_EQ(images.size(), 3u);
        for (size_t c = 0; c < 3; ++c) {
            const uint8_t middle = images[c].plane[540 * 1920 + 960];
            if (c == colour.bright)
                EXPECT_GT(middle, 150) << "plane " << c;
            else
                EXPECT_LT(middle, 20) << "plane " << c;
        }
        images.clear();
        EXPECT_EQ(host().close(*handle), HACQ_OK);
    }
}

TEST_F(Grab, Global64IsZeroOnlyWhileTheImagesAreMade) {
    boot();
    auto handle = open_rgb();
    ASSERT_TRUE(handle);
    ASSERT_EQ(HAccessGlVar(nullptr, 64, GV_WRITE_INFO, nullptr, 7, nullptr, nullptr, 0), HACQ_OK);
    velm::halcon::take_calls();
    Images images;
    ASSERT_EQ(stepped([&] { return host().grab(*handle, images); }), HACQ_OK);
    const auto made = velm::halcon::take_calls().new_images;
    ASSERT_EQ(made.size(), 3u);
    for (const auto& call : made) {
        EXPECT_EQ(call.clear_new_images, 0);
        EXPECT_EQ(call.kind, HACQ_BYTE_IMAGE);
        EXPECT_EQ(call.width, 1920);
        EXPECT_EQ(call.height, 1080);
    }
    EXPECT_EQ(global64(), 7);
}

// A failed HNewImage: the global restored (traced at the line of the image that failed), the
// images made before it freed, and the callback's answer by HProcessErr's.
TEST_F(Grab, AFailedNewImageRestoresTheGlobalAndAnswersByProcessErr) {
    boot();
    auto handle = open_rgb();
    ASSERT_TRUE(handle);
    HROInfo.spy = HROInfo.spy_framegrabber = 1;
    const struct {
        unsigned after;
        HAcqErr process_err;
        HAcqErr want;
        int32_t restore_line;
    } cases[] = {{0, HACQ_OK, HACQ_ERR_NO_MEMORY, 542},
                 {2, HACQ_OK, HACQ_ERR_NO_MEMORY, 549},
                 {1, 4711, 4711, 549}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        velm::halcon::set_process_err_answer(c.process_err);
        velm::halcon::fail_new_image(c.after, HACQ_ERR_NO_MEMORY);
        velm::halcon::take_calls();
        Images images;
        EXPECT_EQ(stepped([&] { return host().grab(*handle, images); }), c.want);
        EXPECT_EQ(images.size(), 0u);
        EXPECT_EQ(velm::halcon::outstanding().planes, 0u);
        EXPECT_EQ(global64(), 1);
        const auto calls = velm::halcon::take_calls();
        ASSERT_EQ(calls.errors.size(), 1u);
        EXPECT_EQ(calls.errors[0].error, HACQ_ERR_NO_MEMORY);
        EXPECT_EQ(calls.errors[0].file, "..\\HVelmora");
        ASSERT_EQ(calls.spy.size(), 3u);
        EXPECT_EQ(calls.spy[2].line, c.restore_line);
    }
}

TEST_F(Grab, ATimeOutOrAFormatChangeMakesNoImage) {
    boot("1080i50");
    for (const bool time_out : {true, false}) {
        SCOPED_TRACE(time_out ? "time-out" : "format change");
        set_snap_timeout(time_out ? 50 : 20000);
        auto handle = open_rgb();
        ASSERT_TRUE(handle);
        velm::halcon::take_calls();
        Images images;
        if (time_out) {
            EXPECT_EQ(host().grab(*handle, images), HACQ_ERR_OPEN) << "no frame came";
        } else {
            ASSERT_TRUE(board().change_standard("720p50", 0));
            EXPECT_EQ(stepped([&] { return host().grab(*handle, images); }), HACQ_ERR_OPEN);
        }
        EXPECT_EQ(images.size(), 0u);
        EXPECT_TRUE(velm::halcon::take_calls().new_images.empty());
        EXPECT_EQ(host().close(*handle), HACQ_OK);
    }
}

} // namespace
} // namespace halcon_test
