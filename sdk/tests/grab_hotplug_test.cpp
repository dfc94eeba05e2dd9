// Grabs through the removal and return of their board.
#include "grab_fixture.h"

namespace {

class GrabHotPlug : public GrabTest {};

TEST_F(GrabHotPlug, ReturnRestartsTheGrabsTheRemovalStopped) {
    auto [video_sink, audio_sink] = grab_video_and_audio();
    ASSERT_FALSE(HasFailure());
    FrameSink& video = *video_sink;
    FrameSink& audio = *audio_sink;
    step(2);
    ASSERT_TRUE(video.wait_count(2));
    ASSERT_EQ(sdk().ORVSDI_StopGrab(grabber(), 1), ORVSDI_STATUS_OK); // the client's stop

    velm::kernel::test::surprise_remove(0);
    ASSERT_TRUE(removals_handled(1));
    velm::kernel::test::arrive(0);
    ASSERT_TRUE(arrivals_handled(1)) << log_.text();
    const size_t before = video.count();
    step(2);
    ASSERT_TRUE(video.wait_count(before + 2)) << "same callback, same user data";
    const auto frames = video.frames();
    for (size_t i = before; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].info.dwStatus, 0u);
        EXPECT_TRUE(frames[i].stamp);
    }
    const size_t blocks = audio.count();
    step_audio(3);
    EXPECT_EQ(audio.count(), blocks); // port 1 stays stopped
    EXPECT_TRUE(velm::kernel::test::dma_faults().empty());
}

} // namespace
