// The live frame path on a stepped board: snap, grab, a busy display, a format change, the
// second input, the panes and the status poll, and closing with decodes still queued.
#include "viewer_fixture.h"

#include "velm/audio/recording.h"
#include "velm/kernel/test_api.h"

namespace velm::viewer::testing {
namespace {

class LivePath : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        boot({{}});
        start();
        poll();
    }
    DWORD displayed_number() const { return frame().m_Holder.m_FrameInfo.dwFrameNumber; }
    DWORD grabbed() {
        ORVSDI_GrabStat stat{};
        ORVSDI_GetGrabStat(frame().m_hGrabber, 0, &stat);
        return stat.GrabbingCount;
    }
};

TEST_F(LivePath, SnapShowsExactlyOneFrameAndRaisesTheButton) {
    command(ID_SNAP_IMAGE);
    EXPECT_TRUE(frame().m_CameraParamsDlg.IsGrabbing());
    ASSERT_TRUE(show_next_frame());
    EXPECT_FALSE(frame().m_CameraParamsDlg.IsGrabbing());
    EXPECT_NE(frame().m_Holder.m_pDecoded, nullptr);
    const DWORD shown = displayed_number();
    const DWORD count = grabbed();
    step(2); // the ports are stopped: nothing more arrives
    EXPECT_EQ(displayed_number(), shown);
    EXPECT_EQ(grabbed(), count);
}

TEST_F(LivePath, GrabSequenceShowsEachNewFrame) {
    command(ID_GRAB_SEQUENCE);
    EXPECT_TRUE(frame().m_CameraParamsDlg.IsGrabbing());
    ASSERT_TRUE(show_next_frame());
    const DWORD first = displayed_number();
    frame().m_bFrameSeen = false;
    ASSERT_TRUE(show_next_frame());
    EXPECT_GT(displayed_number(), first);
    EXPECT_TRUE(frame().m_CameraParamsDlg.IsGrabbing());
    frame().SendMessage(WM_TIMER, IDT_DMA_PANE);
    EXPECT_EQ(pane(ID_INDICATOR_DMA), CString(u"DMA Active"));
    frame().SendMessage(WM_TIMER, IDT_DMA_PANE);
    EXPECT_EQ(pane(ID_INDICATOR_DMA), CString(u"DMA Inactive"));
    frame().SendMessage(WM_TIMER, IDT_GRAB_STAT);
    CString count;
    count.Format(u"Grabbing Count:%d", int(grabbed()));
    EXPECT_EQ(pane(ID_INDICATOR_GRAB_COUNT), count);
    EXPECT_EQ(frame().m_StatisticsDlg.GetVideoGrabbingCount(), grabbed());

    command(ID_GRAB_SEQUENCE);
    EXPECT_FALSE(frame().m_CameraParamsDlg.IsGrabbing());
}

TEST_F(LivePath, FramesArrivingWhileTheDisplayIsBusyAreNotShown) {
    command(ID_GRAB_SEQUENCE);
    ASSERT_TRUE(show_next_frame());
    const DWORD shown = displayed_number();
    const DWORD before = grabbed();
    WaitForSingleObject(frame().m_mtxDisplay, INFINITE);
    step(3);
    EXPECT_EQ(displayed_number(), shown);
    ReleaseMutex(frame().m_mtxDisplay);
    EXPECT_EQ(grabbed(), before + 3); // every frame was grabbed all the same
}

TEST_F(LivePath, FormatChangeStopsGrabbing) {
    command(ID_GRAB_SEQUENCE);
    ASSERT_TRUE(show_next_frame());
    ASSERT_TRUE(board().change_standard("720p60", 0));
    ASSERT_TRUE(step_captured());
    EXPECT_TRUE(pump_until([&] { return !frame().m_CameraParamsDlg.IsGrabbing(); }));
}

TEST_F(LivePath, SecondInputRefusedChangesNothing) {
    command(ID_CHANNEL_2);
    EXPECT_EQ(message_texts(),
              std::vector<std::u16string>{u"Input 2 is not available on this board."});
    EXPECT_EQ(frame().m_nChannel, 0u);
    command(ID_GRAB_SEQUENCE);
    EXPECT_TRUE(show_next_frame());
}

// The poll compares with what the board said last, not with the panel's text ("-" reads as 0).
TEST_F(LivePath, StatusPollRefitsOnlyWhenTheBoardChanges) {
    EXPECT_EQ(pane(ID_INDICATOR_CAMERA), CString(u"Camera online"));
    EXPECT_EQ(frame().m_Holder.m_CameraData.CameraStatus.Width, 1920);
    command(ID_GRAB_SEQUENCE);
    ASSERT_TRUE(show_next_frame());
    ASSERT_NE(frame().m_Holder.m_pRaw, nullptr);

    poll(); // same status: the frame copies stay
    EXPECT_NE(frame().m_Holder.m_pRaw, nullptr);
    EXPECT_NE(frame().m_Holder.m_pDecoded, nullptr);

    board().set_signal(false);
    poll(); // unlocked: offline, the fallback geometry, the copies freed
    EXPECT_EQ(pane(ID_INDICATOR_CAMERA), CString(u"Camera offline"));
    EXPECT_EQ(frame().m_Holder.m_pRaw, nullptr);
    EXPECT_EQ(frame().m_Holder.m_pDecoded, nullptr);
    EXPECT_EQ(frame().m_Holder.m_CameraData.CameraStatus.Width, 1280);

    poll(); // still unlocked: the panel's "-" fields do not look like a change
    EXPECT_EQ(frame().m_Holder.m_CameraData.CameraStatus.Width, 0);
    EXPECT_EQ(pane(ID_INDICATOR_CAMERA), CString(u"Camera offline"));
}

// Decodes may still be queued when the window goes; closing waits for them before the holder
// and the mutex are freed (the address sanitizer sees a use after free otherwise).
TEST_F(LivePath, ClosingWhileFramesAreInFlight) {
    command(ID_GRAB_SEQUENCE);
    ASSERT_TRUE(step_captured());
    step(3);
    close();
    EXPECT_EQ(frame_, nullptr);
}

// Audio blocks as the audio port's grab thread hands them over, played into a recording.
class AudioPreview : public LivePath {
protected:
    void SetUp() override {
        velm::audio::use_recording_sink(true);
        LivePath::SetUp();
    }
    void TearDown() override {
        LivePath::TearDown();
        velm::audio::use_recording_sink(false);
    }
    void deliver(std::vector<BYTE>& samples) {
        ORVSDI_FrameInfo info{};
        info.dwStatus = DMA_STATUS_OK;
        info.lpRawBuffer = samples.data();
        info.dwRawSize = DWORD(samples.size());
        info.dwCount = DWORD(samples.size() / 6); // 24-bit stereo
        frame().OnFrameReady(info, GRAB_KIND_AUDIO);
    }
};

TEST_F(AudioPreview, BlocksWithPreviewOffReachNeitherTheSinkNorTheDisplay) {
    std::vector<BYTE> off(600, 0x11);
    std::vector<BYTE> on(1200, 0x22);
    frame().m_CameraParamsDlg.SetAudioPreview(FALSE);
    deliver(off);
    frame().m_CameraParamsDlg.SetAudioPreview(TRUE);
    deliver(on);
    // The device plays its queue in order: once the second block is in, the first would be too.
    EXPECT_TRUE(pump_until([] { return velm::audio::recorded_bytes().size() >= 1200; }));
    EXPECT_EQ(velm::audio::recorded_bytes(), on);
    EXPECT_EQ(frame().m_Holder.m_pRaw, nullptr);
    EXPECT_FALSE(frame().m_bFrameSeen);
}

} // namespace
} // namespace velm::viewer::testing
