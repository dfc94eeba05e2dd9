// The open operator: the checks in their order, the image size of the input, and what a refused
// open leaves behind.
#include "halcon_fixture.h"

namespace halcon_test {
namespace {

using Open = HalconTest;

// The build that stands for another program on the machine: another module, its own SDK.
const Build& other_than(const Build& build) {
    return &build == &kHalcon90 ? kHalcon80 : kHalcon90;
}

TEST_F(Open, ChecksRunInOrderAndARefusedOpenHoldsNoBoard) {
    boot();
    struct Case {
        const char* what;
        OpenParams params;
        HAcqErr want;
    };
    // Starts from the values that open, so a refusal can only come from the listed ones. A listed
    // value replaces the one rgb() set, as yuv does for the color space.
    auto with = [](std::initializer_list<std::pair<HAcqDefault, Value>> values) {
        OpenParams params = rgb();
        for (const auto& [which, value] : values)
            params.set(which, value);
        return params;
    };
    // Cases with two bad values fix the order of the checks: port 3 with yuv answers
    // HACQ_ERR_OPEN, so the board comes before the color space, and line in 2 with gain -1 answers
    // HACQ_ERR_LINE_IN. Color space names match in either case: RGB opens, and Gray is refused as
    // gray is, not as the unknown yuv.
    const Case cases[] = {
        {"the defaults (gray)", OpenParams{}, HACQ_ERR_WRONG_COLOR},
        {"rgb, 8 bits", rgb(), HACQ_OK},
        {"RGB in capitals", with({{HACQ_DEF_COLOR_SPACE, std::string("RGB")}}), HACQ_OK},
        {"10 bits", with({{HACQ_DEF_BITS_PER_CHANNEL, 10}}), HACQ_ERR_WRONG_COLOR},
        {"yuv", with({{HACQ_DEF_COLOR_SPACE, std::string("yuv")}}), HACQ_ERR_COLOR_SPACE},
        {"gray before 10 bits",
         with({{HACQ_DEF_COLOR_SPACE, std::string("Gray")}, {HACQ_DEF_BITS_PER_CHANNEL, 10}}),
         HACQ_ERR_WRONG_COLOR},
        {"device default", with({{HACQ_DEF_DEVICE, std::string("DEFAULT")}}), HACQ_OK},
        {"device 1", with({{HACQ_DEF_DEVICE, std::string("1")}}), HACQ_OK},
        {"device 2", with({{HACQ_DEF_DEVICE, std::string("2")}}), HACQ_ERR_DEVICE},
        {"port 1 (the audio)", with({{HACQ_DEF_PORT, 1}}), HACQ_ERR_PORT},
        {"port 3", with({{HACQ_DEF_PORT, 3}}), HACQ_ERR_OPEN},
        {"port 3 and yuv: the board first",
         with({{HACQ_DEF_PORT, 3}, {HACQ_DEF_COLOR_SPACE, std::string("yuv")}}), HACQ_ERR_OPEN},
        {"line in 1", with({{HACQ_DEF_LINE_IN, 1}}), HACQ_ERR_LINE_IN},
        {"gain -1", with({{HACQ_DEF_GAIN, -1.0}}), HACQ_ERR_GAIN},
        {"line in before gain", with({{HACQ_DEF_LINE_IN, 2}, {HACQ_DEF_GAIN, -1.0}}),
         HACQ_ERR_LINE_IN},
        {"external trigger", with({{HACQ_DEF_EXTERNAL_TRIGGER, 1}}), HACQ_ERR_TRIGGER},
        {"gain before trigger", with({{HACQ_DEF_GAIN, -0.5}, {HACQ_DEF_EXTERNAL_TRIGGER, 1}}),
         HACQ_ERR_GAIN},
    };
    for (const Build& build : kBuilds) {
        Host& h = host(build);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(build.name) + ": " + c.what);
            // Zero before each case, so that a handle written by a refused open shows up below.
            Host::Handle handle = 0;
            ASSERT_EQ(h.open(build.path, c.params, handle), c.want);
            if (c.want == HACQ_OK) {
                EXPECT_NE(handle, 0);
                EXPECT_EQ(h.close(handle), HACQ_OK);
            } else {
                EXPECT_EQ(handle, 0) << "a refused open hands out no handle";
            }
            EXPECT_TRUE(port_free_for(other_than(build)));
        }
    }
}

TEST_F(Open, TheImagesTakeTheInputsSize) {
    // Interlaced inputs are expected at the height of the whole frame, so 1080i50 gives 1080 lines
    // and not the 540 of one field.
    const struct {
        const char* standard;
        int32_t width, height;
    } inputs[] = {{"1080i50", 1920, 1080}, {"720p50", 1280, 720}, {"576i50", 720, 576}};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.standard);
        boot(input.standard);
        auto handle = open_rgb();
        ASSERT_TRUE(handle);
        Images images;
        ASSERT_EQ(stepped([&] { return host().grab(*handle, images); }), HACQ_OK);
        ASSERT_EQ(images.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(images[i].width, input.width);
            EXPECT_EQ(images[i].height, input.height);
        }
        images.clear();
        // Closed within the pass, so no handle is open on the board when the next standard boots.
        EXPECT_EQ(host().close(*handle), HACQ_OK);
    }
}

// Three causes share one error code, so the messages tell which part failed.
TEST_F(Open, NoBoardPortHeldElsewhereOrNoSignalAnswers5312) {
    // The typed empty vector picks the overload that takes boards; a plain boot() would start the
    // one default board.
    boot(std::vector<velm::sim::BoardConfig>{});
    Host::Handle handle = 0;
    EXPECT_EQ(host().open(kHalcon90.path, rgb(), handle), HACQ_ERR_OPEN) << "no board";
    EXPECT_EQ(handle, 0);

    boot();
    // The holder has to be another module: a second open within the same one shares its slot and
    // succeeds.
    auto held = open_rgb(kHalcon80);
    ASSERT_TRUE(held);
    EXPECT_EQ(host().open(kHalcon90.path, rgb(), handle), HACQ_ERR_OPEN) << "port 0 held";
    EXPECT_EQ(handle, 0);
    // Port 0 is let go first, so that the next refusal can only come from the missing signal.
    EXPECT_EQ(host(kHalcon80).close(*held), HACQ_OK);

    // Without a signal there is no frame size and so no buffer; the board is let go.
    board().set_signal(false);
    EXPECT_EQ(host().open(kHalcon90.path, rgb(), handle), HACQ_ERR_OPEN) << "no signal";
    EXPECT_EQ(handle, 0);
    // The signal has to be back before the probe, which itself opens the port and would be refused
    // without one. A failure then means that the refused open kept the board.
    board().set_signal(true);
    EXPECT_TRUE(port_free_for(kHalcon80));
}

} // namespace
} // namespace halcon_test
