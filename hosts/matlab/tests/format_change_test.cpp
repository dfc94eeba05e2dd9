// "Format" changed while acquiring, through the listener's seam and from the toolbox.
#include "imaq_fixture.h"

namespace imaq_test {
namespace {

using FormatChange = ImaqTest;

// Every frame is what its type says: its stamp reads in that layout, in order.
void expect_types(const std::vector<FramePtr>& frames, const std::vector<int>& types) {
    ASSERT_EQ(frames.size(), types.size());
    std::optional<uint32_t> last;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i]->type(), types[i]) << "frame " << i;
        const auto stamp = stamp_of(*frames[i]);
        ASSERT_TRUE(stamp) << "frame " << i << " is not laid out as its type";
        if (last) {
            EXPECT_GT(*stamp, *last);
        }
        last = stamp;
    }
}

TEST_F(FormatChange, WhileAcquiringTheListenerStopsOnceAndStartsOnce) {
    constexpr int bgr = imaqkit::frametypes::BGR24_PACKED;
    constexpr int ycc = imaqkit::frametypes::YCBYCR16_PACKED;
    boot();
    VideoInput* o = object();
    ASSERT_TRUE(o);
    Engine& engine = o->engine();
    start(*o, 100);
    step(2);
    ASSERT_TRUE(engine.wait_kept(2, kWait));

    ASSERT_TRUE(engine.notify_listeners("Format", 2));
    EXPECT_EQ(engine.capture_stops(), 1u);
    EXPECT_EQ(engine.capture_starts(), 2u);
    EXPECT_TRUE(engine.running());
    EXPECT_EQ(o->adaptor()->getFrameType(), ycc);
    step(2);
    ASSERT_TRUE(engine.wait_kept(4, kWait));

    // From the toolbox the set is refused while running and changes nothing.
    EXPECT_EQ(engine.set_property("Format", " RGB_24bit"), Engine::SetResult::read_only);
    // "SyncInput" changes nothing, even through the seam.
    ASSERT_TRUE(engine.notify_listeners("SyncInput", 4));
    EXPECT_EQ(engine.capture_starts(), 2u);
    step(1);
    ASSERT_TRUE(engine.wait_kept(5, kWait));
    o->stop();
    expect_types(engine.take_frames(), {bgr, bgr, ycc, ycc, ycc});

    // Once stopped, the toolbox's sets apply.
    EXPECT_EQ(engine.set_property("SyncInput", "externalSync"), Engine::SetResult::done);
    EXPECT_EQ(o->adaptor()->getFrameType(), ycc);
    EXPECT_EQ(engine.set_property("Format", " RGB_24bit"), Engine::SetResult::done);
    EXPECT_EQ(o->adaptor()->getFrameType(), bgr);
    EXPECT_EQ(engine.capture_stops(), 2u);
    start(*o, 1);
    step(1);
    ASSERT_TRUE(engine.wait_kept(1, kWait));
    o->stop();
    expect_types(engine.take_frames(), {bgr});
}

} // namespace
} // namespace imaq_test
