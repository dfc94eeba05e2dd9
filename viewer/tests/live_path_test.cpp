// The live frame path on a stepped board: snap, grab, a busy display, a format change, the
// second input, the panes and the status poll, the camera format applied, the pixel read-out of
// new frames, and closing with decodes still queued.
#include "viewer_fixture.h"

#include "velm/audio/recording.h"
#include "velm/kernel/test_api.h"
#include "velm/win32/thread_pool.h"
#include "velm/win32/unique_handle.h"

#include "velm_regs.h"

#include <QCursor>

#include <atomic>
#include <future>
#include <map>
#include <mutex>

namespace velm::viewer::testing {
namespace {

// A board whose register reads pass through a hook, on whichever thread makes them: it may look
// around or change what a read gives.
using ReadHook = std::function<uint64_t(size_t window, uint64_t offset, uint64_t value)>;

class HookedDevice : public velm::sim::PciDevice {
public:
    HookedDevice(std::shared_ptr<velm::sim::PciDevice> device, ReadHook hook)
        : device_(std::move(device)), hook_(std::move(hook)) {}
    void read_config(uint32_t offset, void* data, uint32_t size) const override {
        device_->read_config(offset, data, size);
    }
    std::vector<uint64_t> windows() const override { return device_->windows(); }
    uint64_t read64(size_t window, uint64_t offset) override {
        return hook_(window, offset, device_->read64(window, offset));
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
    ReadHook hook_;
};

class HookedMachine : public velm::sim::Machine {
public:
    HookedMachine(velm::sim::Machine& machine, const ReadHook& hook) {
        for (auto& device : machine.devices())
            devices_.push_back(std::make_shared<HookedDevice>(device, hook));
    }
    std::vector<std::shared_ptr<velm::sim::PciDevice>> devices() override { return devices_; }

private:
    std::vector<std::shared_ptr<velm::sim::PciDevice>> devices_;
};

// Whether another thread would get the lock now.
bool FreeForOthers(HANDLE hMutex) {
    return std::async(std::launch::async,
                      [hMutex] {
                          if (WaitForSingleObject(hMutex, 0) != WAIT_OBJECT_0)
                              return false;
                          ReleaseMutex(hMutex);
                          return true;
                      })
        .get();
}

// The viewer on one stepped 1080i50 board of colour bars, booted behind a hook of its register
// reads.
class LivePath : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        velm::sim::MachineConfig config;
        config.boards.emplace_back().stepped = true;
        auto machine = velm::sim::SimMachine::create(config);
        hooked_ = std::make_shared<HookedMachine>(
            *machine, [this](size_t window, uint64_t offset, uint64_t value) {
                return on_read(window, offset, value);
            });
        ASSERT_EQ(machine_.boot(machine, hooked_), 0);
        start();
        poll();
    }
    virtual uint64_t on_read(size_t window, uint64_t offset, uint64_t value) {
        if (offset != REG_STAT_NUM_PIXELS && offset != REG_STAT_NUM_LINES)
            return value;
        // A receiver that, once set to, goes on reporting the frame size it measured last.
        std::lock_guard lock(size_mutex_);
        uint64_t& kept = kept_size_[{window, offset}];
        if (value != 0 || !keep_frame_size_)
            kept = value;
        return kept;
    }
    DWORD displayed_number() const { return frame().m_Holder.m_FrameInfo.dwFrameNumber; }
    DWORD grabbed() {
        ORVSDI_GrabStat stat{};
        ORVSDI_GetGrabStat(frame().m_hGrabber, 0, &stat);
        return stat.GrabbingCount;
    }

    std::shared_ptr<HookedMachine> hooked_;
    std::atomic<bool> keep_frame_size_{false};
    std::mutex size_mutex_;
    std::map<std::pair<size_t, uint64_t>, uint64_t> kept_size_;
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

// The poll compares the board's report with what the board said last, not with the panel. This
// board goes on reporting its last frame size once the signal is gone, while the panel shows
// "-" (read as 0) for an input without signal.
TEST_F(LivePath, StatusPollRefitsOnlyWhenTheBoardChanges) {
    keep_frame_size_ = true;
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

    // The user makes the window smaller; the board says what it said before.
    CRect fitted;
    frame().GetWindowRect(&fitted);
    frame().SetWindowPos(nullptr, 0, 0, fitted.Width() - 120, fitted.Height() - 90,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect sized;
    frame().GetWindowRect(&sized);
    poll();
    CRect now;
    frame().GetWindowRect(&now);
    EXPECT_EQ(now, sized);
    EXPECT_EQ(frame().m_Holder.m_CameraData.CameraStatus.Width, 0);
    EXPECT_EQ(pane(ID_INDICATOR_CAMERA), CString(u"Camera offline"));
}

// While armed, at each register read: whether another thread gets the display lock.
class StatusPoll : public LivePath {
protected:
    uint64_t on_read(size_t window, uint64_t offset, uint64_t value) override {
        if (armed_) {
            ++reads_;
            if (!FreeForOthers(frame().m_mtxDisplay))
                ++busy_;
        }
        return LivePath::on_read(window, offset, value);
    }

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

// A decode work item queued as the grab path queues one, held until released.
struct HeldDecode {
    CMainFrame* frame;
    velm::win32::UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ran{false};

    static DWORD WINAPI Run(LPVOID context) {
        auto* held = static_cast<HeldDecode*>(context);
        WaitForSingleObject(held->release.get(), INFINITE);
        if (held->cancelled)
            return 0; // its window is gone
        held->ran = true;
        return CMainFrame::DecodeWorkItem(held->frame);
    }
};

// A decode still queued when the window closes: closing lets it run, and waits for it before
// the holder and the mutex go. The held decode goes when closing waits for pending work.
TEST_F(LivePath, ClosingWhileFramesAreInFlight) {
    command(ID_GRAB_SEQUENCE);
    ASSERT_TRUE(show_next_frame());
    HeldDecode held{&frame()};
    frame().m_PendingDecodes.SetWaitObserver([&held] { SetEvent(held.release.get()); });
    frame().m_PendingDecodes.Add();
    ASSERT_TRUE(QueueUserWorkItem(HeldDecode::Run, &held, WT_EXECUTELONGFUNCTION));
    ASSERT_TRUE(step_captured()); // and a frame of the board's on its way
    close();
    const bool ran = held.ran;
    if (!ran) {
        held.cancelled = true;
        SetEvent(held.release.get());
    }
    EXPECT_TRUE(velm::win32::wait_thread_pool_idle(20000));
    EXPECT_TRUE(ran);
}

// Apply reads the panel's format into the holder under the display lock, which a decode work
// item holds while it reads the holder.
TEST_F(StatusPoll, ApplyTakesTheCameraFormatUnderTheDisplayLock) {
    CCameraParamsDlg& panel = frame().m_CameraParamsDlg;
    panel.SetOutputFormat(PIXEL_FORMAT_YCRCB_16BIT);
    CWnd* combo = panel.GetDlgItem(IDC_CAM_OUTPUT_FORMAT);
    ASSERT_NE(combo, nullptr);
    static decltype(this) probing = nullptr;
    static WNDPROC original = nullptr;
    probing = this;
    original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        combo->m_hWnd, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
            if (nMsg == CB_GETCURSEL && probing->armed_) {
                ++probing->reads_;
                if (!FreeForOthers(probing->frame().m_mtxDisplay))
                    ++probing->busy_;
            }
            return CallWindowProcW(original, hWnd, nMsg, wParam, lParam);
        })));
    armed_ = true;
    panel.GetDlgItem(IDC_CAM_APPLY)->SendMessage(BM_CLICK);
    armed_ = false;
    SetWindowLongPtrW(combo->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    EXPECT_EQ(frame().m_Holder.m_CameraData.PixelFormat, DWORD(PIXEL_FORMAT_YCRCB_16BIT));
    EXPECT_GT(busy_, 0);
}

// After a new frame the read-out names the pixel under the cursor where it is now, though no
// mouse move reached the view since it got there.
TEST_F(LivePath, NewFramesReadThePixelUnderTheCursor) {
    command(ID_GRAB_SEQUENCE);
    ASSERT_TRUE(show_next_frame());
    CChildView& view = frame().m_wndView;
    auto on_screen = [&view](int x, int y) {
        CPoint point(x, y);
        view.ClientToScreen(&point);
        return QPoint(point.x, point.y);
    };
    QCursor::setPos(on_screen(10, 20));
    view.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    EXPECT_EQ(pane(ID_INDICATOR_POSITION), CString(u"11 x 21"));

    QCursor::setPos(on_screen(30, 40));
    ASSERT_TRUE(show_next_frame());
    EXPECT_EQ(pane(ID_INDICATOR_POSITION), CString(u"31 x 41"));

    CRect client;
    view.GetClientRect(&client);
    QCursor::setPos(on_screen(client.right + 40, 20)); // off the view
    ASSERT_TRUE(show_next_frame());
    EXPECT_EQ(pane(ID_INDICATOR_POSITION), CString());
    EXPECT_EQ(pane(ID_INDICATOR_PIXEL), CString());
}

// Switching to an input writes the capture settings first: here the first input, once another
// program let go of the board the viewer could not open at start.
using InputSwitch = ViewerTest;

TEST_F(InputSwitch, WritesTheCaptureSettingsFirst) {
    boot({{}});
    ORVSDI_HGRABBER other = ORVSDI_Init();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(ORVSDI_GetDMAAccess(other, 0), ORVSDI_STATUS_OK);
    start();
    ASSERT_EQ(frame().m_hGrabber, nullptr);
    ORVSDI_Done(other);
    frame().m_CaptureSettingsDlg.GetDlgItem(IDC_CAPT_JPEG)->SendMessage(BM_CLICK);
    ASSERT_NE(app_->GetProfileInt(u"Settings", u"ImageType", 0), UINT(IMAGE_TYPE_JPEG));
    command(ID_CHANNEL_1);
    EXPECT_NE(frame().m_hGrabber, nullptr);
    EXPECT_EQ(frame().m_nChannel, 0u);
    EXPECT_EQ(app_->GetProfileInt(u"Settings", u"ImageType", 0), UINT(IMAGE_TYPE_JPEG));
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
