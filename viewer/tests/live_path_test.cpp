// The live frame path on a stepped board: snap, grab, a busy display, a format change, the
// second input, the panes and the status poll, and closing with decodes still queued.
#include "viewer_fixture.h"

#include "velm/audio/recording.h"
#include "velm/kernel/test_api.h"

#include <atomic>
#include <future>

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

// A board whose register reads can test, from another thread, whether the display lock is free.
class ProbedDevice : public velm::sim::PciDevice {
public:
    ProbedDevice(std::shared_ptr<velm::sim::PciDevice> device, std::function<void()> probe)
        : device_(std::move(device)), probe_(std::move(probe)) {}
    void read_config(uint32_t offset, void* data, uint32_t size) const override {
        device_->read_config(offset, data, size);
    }
    std::vector<uint64_t> windows() const override { return device_->windows(); }
    uint64_t read64(size_t window, uint64_t offset) override {
        probe_();
        return device_->read64(window, offset);
    }
    void write64(size_t window, uint64_t offset, uint64_t value) override {
        device_->write64(window, offset, value);
    }
    uint32_t interrupt_vector() const override { return device_->interrupt_vector(); }
    bool interrupt_asserted() const override { return device_->interrupt_asserted(); }
    void set_interrupt_callback(std::function<void(bool)> callback) override {
        device_->set_interrupt_callback(std::move(callback));
    }
    bool present() const override { return device_->present(); }
    void set_presence_callback(std::function<void(bool)> callback) override {
        device_->set_presence_callback(std::move(callback));
    }
    void set_powered(bool on) override { device_->set_powered(on); }
    void attach_dma(velm::sim::DmaPort* port) override { device_->attach_dma(port); }
    uint32_t slot() const override { return device_->slot(); }
    std::string location() const override { return device_->location(); }

private:
    std::shared_ptr<velm::sim::PciDevice> device_;
    std::function<void()> probe_;
};

class ProbedMachine : public velm::sim::Machine {
public:
    ProbedMachine(velm::sim::Machine& machine, const std::function<void()>& probe) {
        for (auto& device : machine.devices())
            devices_.push_back(std::make_shared<ProbedDevice>(device, probe));
    }
    std::vector<std::shared_ptr<velm::sim::PciDevice>> devices() override { return devices_; }

private:
    std::vector<std::shared_ptr<velm::sim::PciDevice>> devices_;
};

class StatusPoll : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        velm::sim::MachineConfig config;
        config.boards.emplace_back().stepped = true;
        machine_ = velm::sim::SimMachine::create(config);
        probed_ = std::make_shared<ProbedMachine>(*machine_, [this] { Probe(); });
        ASSERT_EQ(velm::kernel::test::boot(probed_, VELMKD_PATH), 0);
        start();
        poll();
    }
    // While armed, at each register read: whether another thread gets the display lock.
    void Probe() {
        if (!armed_)
            return;
        ++reads_;
        HANDLE display = frame().m_mtxDisplay;
        const bool free = std::async(std::launch::async, [display] {
                              if (WaitForSingleObject(display, 0) != WAIT_OBJECT_0)
                                  return false;
                              ReleaseMutex(display);
                              return true;
                          }).get();
        if (!free)
            ++busy_;
    }

    std::shared_ptr<ProbedMachine> probed_;
    std::atomic<bool> armed_{false};
    std::atomic<int> reads_{0}, busy_{0};
};

// The poll asks the board without the display lock: frames arriving meanwhile are still shown.
TEST_F(StatusPoll, AsksTheBoardWithoutTheDisplayLock) {
    armed_ = true;
    poll();
    armed_ = false;
    EXPECT_GT(reads_, 0);
    EXPECT_EQ(busy_, 0);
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
