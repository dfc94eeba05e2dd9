// Stepped frames into kit frames, and into the toolbox's arrays in a MAT-file.
#include "imaq_fixture.h"

#include "arrays/arrays.h"

#include <matio.h>

#include <cstdlib>

namespace imaq_test {
namespace {

using Acquire = ImaqTest;

// The band planes of the MAT-file's variable hold the kit frames' pixels: red, green, blue of
// blue-green-red pixels; Y, Cb, Cr of Y0 Cb Y1 Cr pairs.
void expect_mat_file_holds(const std::vector<FramePtr>& frames) {
    // The variable must be set: a std::string cannot be built from a null pointer.
    const std::string file = std::string(std::getenv("VELMORA_HOME")) + "/frames.mat";
    std::string error;
    ASSERT_TRUE(
        velm::imaqhost::write_mat_file(file, "frames", velm::imaqhost::to_arrays(frames), error))
        << error;
    mat_t* mat = Mat_Open(file.c_str(), MAT_ACC_RDONLY);
    ASSERT_TRUE(mat);
    matvar_t* var = Mat_VarRead(mat, "frames");
    // The variable has its own copy of the data once read, so the file can be closed first;
    // Mat_VarFree releases it at the end.
    Mat_Close(mat);
    ASSERT_TRUE(var);
    const size_t h = 1080, w = 1920;
    ASSERT_EQ(var->rank, 4);
    // MATLAB's order of dimensions: rows, columns, bands, frames, with the row index running
    // fastest.
    EXPECT_EQ(std::vector<size_t>(var->dims, var->dims + 4),
              (std::vector<size_t>{h, w, 3, frames.size()}));
    const auto* planes = static_cast<const uint8_t*>(var->data);
    // A sample of the pixels is compared: frame n starts at pixel n and goes on in steps of 7919,
    // which gives 262 pixels for each 1920 x 1080 frame. The step is odd and the width even, so
    // both halves of the Y0 Cb Y1 Cr pairs are met. Differences are counted and checked once, so a
    // wrong plane gives one failure, not hundreds.
    size_t compared = 0, differ = 0;
    for (size_t n = 0; n < frames.size(); ++n)
        for (size_t pixel = n; pixel < h * w; pixel += 7919, ++compared) {
            const size_t y = pixel / w, x = pixel % w;
            const size_t bpp = size_t(velm::imaqkit::bytes_per_pixel(frames[n]->type()));
            const uint8_t* row = frames[n]->image() + y * w * bpp;
            uint8_t want[3];
            if (frames[n]->type() == imaqkit::frametypes::BGR24_PACKED) {
                want[0] = row[3 * x + 2];
                want[1] = row[3 * x + 1];
                want[2] = row[3 * x];
            } else {
                // Each pixel has its own Y, while two neighbours share Cb and Cr. For x = 239 the
                // pair starts at byte 4 * 119 = 476: Y is byte 478, Cb 477 and Cr 479.
                want[0] = row[2 * x];
                want[1] = row[4 * (x / 2) + 1];
                want[2] = row[4 * (x / 2) + 3];
            }
            // Column-major index into the four dimensions. Row 4, column 239, band 1 of frame 0 is
            // at 4 + 1080 * (239 + 1920) = 2331724.
            for (size_t b = 0; b < 3; ++b)
                differ += planes[y + h * (x + w * (b + 3 * n))] != want[b];
        }
    // Without this, a loop that compared nothing would pass with no differences.
    EXPECT_GT(compared, 0u);
    EXPECT_EQ(differ, 0u);
    Mat_VarFree(var);
}

TEST_F(Acquire, SteppedFramesBecomeKitFramesOfTheInputInOrder) {
    boot("1080p25");
    // Both layouts with every frame kept, then one layout with every second frame kept, which
    // separates the count of acquired frames from that of delivered ones.
    const struct {
        const char* format;
        int type;
        uint64_t interval;
    } cases[] = {{" RGB_24bit", imaqkit::frametypes::BGR24_PACKED, 1},
                 {"YCrCb_20bit", imaqkit::frametypes::YCBYCR16_PACKED, 1},
                 {" RGB_24bit", imaqkit::frametypes::BGR24_PACKED, 2}};
    constexpr uint64_t kFrames = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " every " + std::to_string(c.interval));
        VideoInput* o = object();
        ASSERT_TRUE(o);
        Engine& engine = o->engine();
        // Set before the start, because the property is read-only while the acquisition runs.
        ASSERT_EQ(engine.set_property("Format", c.format), Engine::SetResult::done);
        start(*o, kFrames, c.interval);
        // Enough frames to keep three: with interval 2 six are stepped, six counted and three
        // delivered. The wait comes before the stop so that the grab thread has handled them all.
        step(unsigned(kFrames * c.interval));
        ASSERT_TRUE(engine.wait_acquired(kFrames * c.interval, kWait));
        o->stop();
        EXPECT_EQ(engine.frames_acquired(), kFrames * c.interval) << "every frame is counted";
        EXPECT_EQ(engine.frames_delivered(), kFrames);
        const std::vector<FramePtr> frames = engine.take_frames();
        ASSERT_EQ(frames.size(), kFrames);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i]->width(), 1920);
            EXPECT_EQ(frames[i]->height(), 1080);
            EXPECT_EQ(frames[i]->type(), c.type);
            ASSERT_TRUE(stamp_of(*frames[i]));
            if (i == 0)
                continue;
            // The difference must be exact: a frame lost, repeated or out of order would break it.
            // With interval 2 a first stamp of n is followed by n + 2 and n + 4.
            EXPECT_EQ(*stamp_of(*frames[i]), *stamp_of(*frames[i - 1]) + c.interval);
            EXPECT_GT(frames[i]->time(), frames[i - 1]->time());
        }
        expect_mat_file_holds(frames);
        toolbox_.remove(o);
    }
}

} // namespace
} // namespace imaq_test
