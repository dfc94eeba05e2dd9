// Grabs through the removal and return of their board.
#include "grab_fixture.h"

#include "velm_regs.h"

#include <future>

namespace {

class GrabHotPlug : public GrabTest {
protected:
    // Grabs on both ports, the client stops one, the board goes and returns: the other port
    // grabs again into the same sink, the stopped one stays stopped.
    void return_restarts_the_port_the_client_kept(BYTE kept) {
        auto [video_sink, audio_sink] = grab_video_and_audio();
        ASSERT_FALSE(HasFailure());
        FrameSink* sinks[2] = {video_sink, audio_sink};
        step(2);
        step_audio(2);
        ASSERT_TRUE(sinks[kept]->wait_count(2));
        ASSERT_EQ(sdk().ORVSDI_StopGrab(grabber(), kept ^ 1), ORVSDI_STATUS_OK);

        velm::kernel::test::surprise_remove(0);
        ASSERT_TRUE(removals_handled(1));
        velm::kernel::test::arrive(0);
        ASSERT_TRUE(arrivals_handled(1)) << debugger_.text();
        const size_t kept_before = sinks[kept]->count();
        const size_t stopped_before = sinks[kept ^ 1]->count();
        step_port(kept, 3);
        ASSERT_TRUE(sinks[kept]->wait_count(kept_before + 3)) << "same callback, same user data";
        const auto frames = sinks[kept]->frames();
        for (size_t i = kept_before; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].info.dwStatus, 0u);
            EXPECT_NE(frames[i].info.lpRawBuffer, nullptr);
            if (kept == 0) {
                EXPECT_TRUE(frames[i].stamp);
            }
        }
        step_port(kept ^ 1, 3);
        EXPECT_EQ(sinks[kept ^ 1]->count(), stopped_before);
        EXPECT_TRUE(velm::kernel::test::dma_faults().empty());
    }

    void step_port(BYTE port, unsigned frames) {
        if (port == 0)
            step(frames);
        else
            step_audio(frames);
    }

    bool video_capture_on() const {
        return (board().read64(0, REG_CONTROL) & (1u << VELM_CONTROL_VIDEO_CAPTURE_ENABLE)) != 0;
    }
};

TEST_F(GrabHotPlug, ReturnRestartsTheVideoGrabTheRemovalStopped) {
    return_restarts_the_port_the_client_kept(0);
}

TEST_F(GrabHotPlug, ReturnRestartsTheAudioGrabTheRemovalStopped) {
    return_restarts_the_port_the_client_kept(1);
}

// The board goes while a start runs, once the start's thread has sent its preparation (the
// pixel format changes every round, so every start prepares). The return restarts the port
// exactly when its start reported success; a start that reported a failure leaves it stopped.
TEST_F(GrabHotPlug, RemovalDuringAStart) {
    enable_driver_log();
    open();
    for (size_t round = 0; round < 32; ++round) {
        FrameSink& sink = new_sink();
        const size_t prepares = debugger_.count(u"frameSize=0x");
        auto removal = std::async(std::launch::async, [&] {
            debugger_.wait_count(u"frameSize=0x", prepares + 1);
            velm::kernel::test::surprise_remove(0);
        });
        const BYTE status = start(0, sink, round % 2);
        removal.get();
        ASSERT_TRUE(removals_handled(round + 1));
        velm::kernel::test::arrive(0);
        ASSERT_TRUE(arrivals_handled(round + 1)) << debugger_.text();
        // A restart is complete when the arrival was handled.
        EXPECT_EQ(video_capture_on(), status == ORVSDI_STATUS_OK) << "round " << round;
        if (status == ORVSDI_STATUS_OK) {
            step(1);
            EXPECT_TRUE(sink.wait_count(1)) << "round " << round;
        }
        sdk().ORVSDI_StopGrab(grabber(), 0);
    }
    EXPECT_TRUE(velm::kernel::test::dma_faults().empty());
}

} // namespace
