// Grabbing and snapping through libORVSDI.so on a stepped board.
#include "grab_fixture.h"

#include "velm/win32/object.h"
#include "velm/win32/system.h"
#include "velm_regs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr DWORD k1080Frame10Bit = 5529600; // 640 words x 8 bytes x 1080 lines, whole pages
constexpr DWORD kAudioBlock24Bit = 12288;  // 12,000 bytes in whole pages

class Grab : public GrabTest {
protected:
    // Capture is on with both pointer queues loaded: a frame stepped now is transferred. A
    // frame stepped while the driver starts capture may be cut short.
    bool capturing() const {
        const uint64_t queues = board().read64(0, REG_PTRQ_STATUS);
        return (board().read64(0, REG_CONTROL) & 3) == 1 && (queues & 0xFF) != 0 &&
               ((queues >> 8) & 0xFF) != 0;
    }

    // Snaps on port 0 while another thread steps the board once the driver captures. The snap
    // runs on this thread: a thread's pending requests, the ring's among them, end with it.
    BYTE snap(ORVSDI_CameraData& data, std::vector<BYTE>& buffer) {
        std::atomic<bool> snapped{false};
        auto stepper = std::async(std::launch::async, [&] {
            while (!snapped) {
                if (!capturing()) {
                    std::this_thread::yield();
                    continue;
                }
                board().step(1);
                velm::kernel::test::wait_idle(0);
            }
        });
        const BYTE status = sdk().ORVSDI_SnapFrames(grabber(), 0, &data, buffer.data(),
                                                    static_cast<DWORD>(buffer.size()), nullptr);
        snapped = true;
        stepper.get();
        return status;
    }

    // Steps one frame at a time until the sink holds n records.
    bool step_until(FrameSink& sink, size_t n) {
        for (int i = 0; i < 40 && sink.count() < n; ++i) {
            step(1);
            sink.wait_count(n, 250ms);
        }
        return sink.count() >= n;
    }

    static void expect_in_order(const std::vector<FrameSink::Frame>& frames, DWORD size) {
        for (size_t i = 0; i < frames.size(); ++i) {
            const ORVSDI_FrameInfo& f = frames[i].info;
            EXPECT_EQ(f.dwStatus, 0u) << i;
            EXPECT_EQ(f.dwRawSize, size) << i;
            ASSERT_TRUE(frames[i].stamp) << i;
            EXPECT_EQ(*frames[i].stamp, f.dwFrameNumber) << i;
            if (i > 0) {
                EXPECT_EQ(f.dwFrameNumber, frames[i - 1].info.dwFrameNumber + 1) << i;
            }
        }
    }

    size_t prepares_sent() const { return debugger_.count(u"frameSize=0x"); }
};

TEST_F(Grab, SnapSizeQueryThenOneFrame) {
    enable_driver_log();
    open();
    ORVSDI_CameraData data{};
    DWORD size = 0;
    EXPECT_EQ(sdk().ORVSDI_SnapFrames(grabber(), 0, &data, nullptr, 0, &size),
              ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(debugger_.contains(u"lpBuffer is NULL"));
    EXPECT_EQ(size, k1080Frame10Bit);
    EXPECT_EQ(data.CameraStatus.Width, 1920);
    ASSERT_EQ(sdk().ORVSDI_SetSnapTimeout(grabber(), 0, 20000), ORVSDI_STATUS_OK); // a loaded host

    std::vector<BYTE> buffer(size);
    ASSERT_EQ(snap(data, buffer), ORVSDI_STATUS_OK);
    EXPECT_TRUE(velm::sim::read_frame_stamp(buffer.data(), size, layout_of(data)));
    // The format did not change and the ring is still registered: no second prepare request.
    EXPECT_EQ(prepares_sent(), 1u) << debugger_.text();
    ASSERT_EQ(snap(data, buffer), ORVSDI_STATUS_OK);
    EXPECT_EQ(prepares_sent(), 1u);

    data.PixelFormat = PIXEL_FORMAT_YCRCB_16BIT;
    ASSERT_EQ(snap(data, buffer), ORVSDI_STATUS_OK) << debugger_.text();
    EXPECT_EQ(prepares_sent(), 2u);
    EXPECT_TRUE(velm::sim::read_frame_stamp(buffer.data(), buffer.size(), layout_of(data)));

    std::vector<BYTE> small(1000);
    EXPECT_EQ(sdk().ORVSDI_SnapFrames(grabber(), 0, &data, small.data(), 1000, nullptr),
              ORVSDI_STATUS_FAILED);
}

TEST_F(Grab, SnapTimesOutWithoutAFrame) {
    open();
    DWORD timeout = 0;
    ASSERT_EQ(sdk().ORVSDI_GetSnapTimeout(grabber(), 0, &timeout), ORVSDI_STATUS_OK);
    EXPECT_EQ(timeout, 500u);
    ASSERT_EQ(sdk().ORVSDI_SetSnapTimeout(grabber(), 0, 50), ORVSDI_STATUS_OK);
    ASSERT_EQ(sdk().ORVSDI_GetSnapTimeout(grabber(), 0, &timeout), ORVSDI_STATUS_OK);
    EXPECT_EQ(timeout, 50u);

    ORVSDI_CameraData data{};
    std::vector<BYTE> buffer(k1080Frame10Bit);
    EXPECT_EQ(sdk().ORVSDI_SnapFrames(grabber(), 0, &data, buffer.data(), k1080Frame10Bit, nullptr),
              ORVSDI_STATUS_FAILED); // no frame was stepped
    EXPECT_EQ(sdk().ORVSDI_ResetDMA(grabber(), 0), ORVSDI_STATUS_OK);
}

TEST_F(Grab, FunctionsNeedDmaAccess) {
    open();
    ASSERT_EQ(sdk().ORVSDI_ReleaseDMAAccess(grabber(), 0), ORVSDI_STATUS_OK);
    ORVSDI_CameraData data{};
    DWORD value = 0;
    FrameSink& sink = new_sink();
    const struct {
        const char* call;
        BYTE status;
    } cases[] = {
        {"StartGrab", start(0, sink)},
        {"StopGrab", sdk().ORVSDI_StopGrab(grabber(), 0)},
        {"SnapFrames", sdk().ORVSDI_SnapFrames(grabber(), 0, &data, nullptr, 0, &value)},
        {"SetSnapTimeout", sdk().ORVSDI_SetSnapTimeout(grabber(), 0, 5)},
        {"GetSnapTimeout", sdk().ORVSDI_GetSnapTimeout(grabber(), 0, &value)},
        {"ResetDMA", sdk().ORVSDI_ResetDMA(grabber(), 0)},
        {"SetBufferCount", sdk().ORVSDI_SetBufferCount(grabber(), 0, 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.status, ORVSDI_STATUS_NO_ACCESS) << c.call;
    EXPECT_EQ(debugger_.count(u"No DMA Access!"), 1u);
    ORVSDI_GrabStat stat{};
    EXPECT_EQ(sdk().ORVSDI_GetGrabStat(grabber(), 0, &stat), ORVSDI_STATUS_OK);
}

// A ring whose descriptors alone would pass 4 GiB cannot be had.
TEST_F(Grab, RingThatCannotBeHad) {
    open();
    ASSERT_EQ(sdk().ORVSDI_SetBufferCount(grabber(), 0, 100000000), ORVSDI_STATUS_OK);
    ORVSDI_CameraData data{};
    DWORD size = 0;
    EXPECT_EQ(sdk().ORVSDI_SnapFrames(grabber(), 0, &data, nullptr, 0, &size),
              ORVSDI_STATUS_NO_MEMORY);
    FrameSink& sink = new_sink();
    EXPECT_EQ(start(0, sink), ORVSDI_STATUS_FAILED);
    EXPECT_TRUE(debugger_.contains(u"Prepare Failed!"));
    EXPECT_TRUE(debugger_.contains(u"Grab not started!"));
}

TEST_F(Grab, FramesReachTheCallbackInOrder) {
    open();
    FrameSink& sink = new_sink();
    ASSERT_EQ(start(0, sink), ORVSDI_STATUS_OK);
    const ORVSDI_CameraData& data = camera_data_[0];
    EXPECT_EQ(data.CameraStatus.Width, 1920);
    EXPECT_EQ(data.CameraStatus.Rate, 50);
    EXPECT_EQ(data.TransferMode, DWORD(TRANSFER_FRAMES));

    step(6);
    ASSERT_TRUE(sink.wait_count(6)) << debugger_.text();
    step(4);
    ASSERT_TRUE(sink.wait_count(10));
    expect_in_order(sink.frames(), k1080Frame10Bit);

    ORVSDI_GrabStat stat{};
    ASSERT_EQ(sdk().ORVSDI_GetGrabStat(grabber(), 0, &stat), ORVSDI_STATUS_OK);
    EXPECT_EQ(stat.CameraRate, 25u);
    EXPECT_EQ(sdk().ORVSDI_GetGrabStat(grabber(), 0, nullptr), ORVSDI_STATUS_INVALID_PARAMETER);

    EXPECT_EQ(sdk().ORVSDI_StopGrab(grabber(), 0), ORVSDI_STATUS_OK);
    step(3);
    EXPECT_EQ(sink.count(), 10u);
}

// On a system that takes chunks below 32 MiB the ring of ten 8-bit frames is registered as 8 + 2
// frames; frames of the second chunk arrive like the others.
TEST_F(Grab, ChunkedRingOnAnOlderSystem) {
    velm::win32::set_windows_version(velm::win32::WindowsVersion{5, 1});
    open();
    FrameSink& sink = new_sink();
    const BYTE started = start(0, sink, PIXEL_FORMAT_YCRCB_16BIT);
    velm::win32::set_windows_version(std::nullopt);
    ASSERT_EQ(started, ORVSDI_STATUS_OK);
    for (size_t n = 6; n <= 18; n += 6) {
        step(6);
        ASSERT_TRUE(sink.wait_count(n));
    }
    expect_in_order(sink.frames(), 4149248); // 1920 x 2 x 1080 in whole pages
}

TEST_F(Grab, FormatChangeEndsTheGrabWithOneStatus32) {
    open();
    FrameSink& sink = new_sink();
    ASSERT_EQ(start(0, sink), ORVSDI_STATUS_OK);
    step(2);
    ASSERT_TRUE(sink.wait_count(2));
    board().change_standard("720p50", 0);
    ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    ASSERT_TRUE(sink.wait_count(3));
    const ORVSDI_FrameInfo last = sink.frames()[2].info;
    EXPECT_EQ(last.dwStatus, DWORD(DMA_STATUS_DICONNECTED));
    EXPECT_EQ(last.lpRawBuffer, nullptr);
    EXPECT_EQ(last.dwFrameNumber, 0u);
    EXPECT_EQ(last.dwRawSize, 0u);
    step(2);
    EXPECT_EQ(sink.count(), 3u); // the grab stopped itself

    FrameSink& again = new_sink();
    ASSERT_EQ(start(0, again), ORVSDI_STATUS_OK);
    EXPECT_EQ(camera_data_[0].CameraStatus.Height, 720);
    EXPECT_EQ(camera_data_[0].CameraStatus.Mode, DWORD(CAMERA_MODE_PROGRESSIVE));
    step(2);
    ASSERT_TRUE(again.wait_count(2));
    expect_in_order(again.frames(), 2461696); // 427 words x 8 bytes x 720 lines in whole pages
}

// Audio started while the input has no signal waits for it (the driver pauses the channel) and
// delivers once it comes: the signal's arrival is the grab's first format, not a change of it.
// Video has no frame size without a signal and is refused until the signal is there. A change
// after the arrival still ends the audio grab.
TEST_F(Grab, AudioStartedWithoutASignalDeliversWhenTheSignalComes) {
    open();
    ASSERT_EQ(sdk().ORVSDI_GetDMAAccess(grabber(), 1), ORVSDI_STATUS_OK);
    board().set_signal(false);
    ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    FrameSink& refused = new_sink();
    FrameSink& audio = new_sink();
    EXPECT_EQ(start(0, refused), ORVSDI_STATUS_FAILED);
    ASSERT_EQ(start(1, audio), ORVSDI_STATUS_OK);
    EXPECT_EQ(camera_data_[1].CameraStatus.Flags, 0u);

    board().set_signal(true);
    ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    for (int i = 0; i < 20 && audio.count() < 3; ++i) {
        step_audio(1);
        audio.wait_count(3, 250ms);
    }
    ASSERT_GE(audio.count(), 3u);
    for (const auto& block : audio.frames()) {
        EXPECT_EQ(block.info.dwStatus, 0u);
        EXPECT_EQ(block.info.dwRawSize, kAudioBlock24Bit);
    }
    FrameSink& video = new_sink();
    ASSERT_EQ(start(0, video), ORVSDI_STATUS_OK);
    ASSERT_TRUE(step_until(video, 2));

    const size_t blocks = audio.count();
    board().change_standard("720p50", 0);
    ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    ASSERT_TRUE(audio.wait_count(blocks + 1));
    EXPECT_EQ(audio.frames().back().info.dwStatus, DWORD(DMA_STATUS_DICONNECTED));
}

class UnknownStandard : public Grab {
protected:
    static constexpr char16_t kReceiverReadFailed[] = u"DeviceIOCtl(0xCE322100) failed";

    // A lock change while the receiver cannot be read: the board is locked, its standard 255.
    void lock_change_with_receiver_stuck(FrameSink& sink) {
        open();
        ASSERT_EQ(start(0, sink), ORVSDI_STATUS_OK);
        step(1);
        ASSERT_TRUE(sink.wait_count(1));
        ASSERT_EQ(debugger_.count(kReceiverReadFailed), 0u);
        board().set_i2c_stuck(true);
        board().set_signal(false);
        ASSERT_TRUE(velm::kernel::test::wait_idle(0));
        board().set_signal(true);
        ASSERT_TRUE(velm::kernel::test::wait_idle(0));
        // A frame ends a wait for the frame locked across the change, if the thread is in it.
        for (int i = 0; i < 20 && !debugger_.wait_count(kReceiverReadFailed, 10, 250ms); ++i)
            step(1);
        ASSERT_GE(debugger_.count(kReceiverReadFailed), 10u) << "the status is polled";
    }
};

TEST_F(UnknownStandard, PollingEndsWithTheStop) {
    FrameSink& sink = new_sink();
    lock_change_with_receiver_stuck(sink);
    EXPECT_EQ(sdk().ORVSDI_StopGrab(grabber(), 0), ORVSDI_STATUS_OK);
    grabber_.reset(); // Done waits for the thread
}

TEST_F(UnknownStandard, PollingIsBoundedAndTheGrabGoesOn) {
    FrameSink& sink = new_sink();
    lock_change_with_receiver_stuck(sink);
    const size_t seen = sink.count();
    ASSERT_TRUE(step_until(sink, seen + 2));
    for (const auto& f : sink.frames())
        EXPECT_EQ(f.info.dwStatus, 0u);
}

TEST_F(Grab, AbortedFrameReachesTheCallbackAndGoesBack) {
    open();
    // Three buffers: one held back would leave the driver none to hand out.
    ASSERT_EQ(sdk().ORVSDI_SetBufferCount(grabber(), 0, 3), ORVSDI_STATUS_OK);
    FrameSink& sink = new_sink();
    ASSERT_EQ(start(0, sink), ORVSDI_STATUS_OK);
    board().inject(velm::sim::OneShotFault::dma_abort, 0);
    step(1);
    ASSERT_TRUE(sink.wait_count(1));
    const ORVSDI_FrameInfo aborted = sink.frames()[0].info;
    EXPECT_EQ(aborted.dwStatus, DWORD(DMA_STATUS_ABORTED));
    EXPECT_EQ(aborted.lpRawBuffer, nullptr);
    EXPECT_EQ(aborted.dwRawSize, 0u);
    EXPECT_TRUE(debugger_.contains(u"ORVEXCTL_DMA_LOCK_BUFFER returns with DMA Status = 16"));
    ASSERT_TRUE(step_until(sink, 4));
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(sink.frames()[i].info.dwStatus, 0u);
}

TEST_F(Grab, StopInsideTheCallback) {
    open();
    FrameSink& sink = new_sink();
    std::atomic<int> stops{0};
    std::promise<BYTE> stopped;
    auto stop_status = stopped.get_future();
    sink.on_frame = [&](const ORVSDI_FrameInfo&) {
        if (stops++ == 0)
            stopped.set_value(sdk().ORVSDI_StopGrab(grabber(), 0));
    };
    ASSERT_EQ(start(0, sink), ORVSDI_STATUS_OK);
    step(3);
    ASSERT_TRUE(sink.wait_count(1));
    // The frame is counted before the callback's stop returns.
    ASSERT_EQ(stop_status.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    step(2);
    EXPECT_EQ(stop_status.get(), ORVSDI_STATUS_OK);
    EXPECT_EQ(sink.count(), 1u);

    sink.on_frame = nullptr;
    ASSERT_EQ(start(0, sink), ORVSDI_STATUS_OK);
    step(1);
    EXPECT_TRUE(sink.wait_count(2));
}

// Stops race starts from another thread. A start returns only when its grab thread no longer
// touches the client's record, which the client reuses at once; the thread sees the stop, and
// the port grabs normally afterwards.
TEST_F(Grab, StopDuringStart) {
    open();
    FrameSink& sink = new_sink();
    constexpr size_t kRounds = 20;
    std::vector<std::unique_ptr<ORVSDI_CameraData>> records;
    for (size_t round = 0; round < kRounds; ++round) {
        ORVSDI_CameraData& data = *records.emplace_back(std::make_unique<ORVSDI_CameraData>());
        std::atomic<bool> returned{false};
        auto stopper = std::async(std::launch::async, [&] {
            while (!returned)
                sdk().ORVSDI_StopGrab(grabber(), 0);
        });
        const BYTE status =
            sdk().ORVSDI_StartGrab(grabber(), 0, 0, &data, FrameSink::Callback, &sink);
        std::memset(&data, 0xA5, sizeof(data));
        returned = true;
        stopper.get();
        EXPECT_TRUE(status == ORVSDI_STATUS_OK || status == ORVSDI_STATUS_FAILED) << round;
        sdk().ORVSDI_StopGrab(grabber(), 0);
    }

    FrameSink& after = new_sink();
    ASSERT_EQ(start(0, after), ORVSDI_STATUS_OK);
    step(2);
    EXPECT_TRUE(after.wait_count(2));
    EXPECT_EQ(sink.count(), 0u);
    grabber_.reset(); // every grab thread has ended
    for (size_t round = 0; round < kRounds; ++round) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(records[round].get());
        EXPECT_EQ(std::count(bytes, bytes + sizeof(ORVSDI_CameraData), 0xA5),
                  static_cast<long>(sizeof(ORVSDI_CameraData)))
            << "record of round " << round << " written after its start returned";
    }
    EXPECT_TRUE(velm::kernel::test::dma_faults().empty());
}

// Each grab stops itself in the callback of its frame, and the client starts the port again as
// soon as that stop returned, while the old grab thread may not even have ended: each start
// waits for the old thread to end, then grabs, and nothing of the old threads stays open.
TEST_F(Grab, RestartAfterAStopInTheCallback) {
    open();
    grabber_.reset(); // the first instance sets up what the process keeps
    const size_t handles = velm::win32::open_handle_count();
    grabber_.reset(sdk().ORVSDI_Init());
    ASSERT_NE(grabber_, nullptr);
    ASSERT_EQ(sdk().ORVSDI_GetDMAAccess(grabber(), 0), ORVSDI_STATUS_OK);

    FrameSink& sink = new_sink();
    std::atomic<size_t> stops{0};
    sink.on_frame = [&](const ORVSDI_FrameInfo&) {
        sdk().ORVSDI_StopGrab(grabber(), 0);
        ++stops;
        stops.notify_all();
    };
    for (size_t round = 0; round < 30; ++round) {
        ASSERT_EQ(start(0, sink), ORVSDI_STATUS_OK) << round;
        step(1);
        ASSERT_TRUE(sink.wait_count(round + 1)) << "round " << round << " delivered nothing";
        // The callback that saw the frame is about to stop the grab, or has: start once it has.
        for (size_t seen = stops.load(); seen < round + 1; seen = stops.load())
            stops.wait(seen);
    }
    grabber_.reset();
    EXPECT_EQ(sink.count(), 30u);
    EXPECT_EQ(velm::win32::open_handle_count(), handles);
    EXPECT_TRUE(velm::kernel::test::dma_faults().empty());
}

// A start on a port that was never stopped is refused at once; the running grab goes on.
TEST_F(Grab, StartOnAGrabbingPortIsRefused) {
    open();
    FrameSink& sink = new_sink();
    ASSERT_EQ(start(0, sink), ORVSDI_STATUS_OK);
    FrameSink& second = new_sink();
    EXPECT_EQ(start(0, second), ORVSDI_STATUS_FAILED);
    step(2);
    EXPECT_TRUE(sink.wait_count(2));
    EXPECT_EQ(second.count(), 0u);
    EXPECT_EQ(sdk().ORVSDI_StopGrab(grabber(), 0), ORVSDI_STATUS_OK);
}

TEST_F(Grab, VideoAndAudioAtOnce) {
    auto [video_sink, audio_sink] = grab_video_and_audio();
    ASSERT_FALSE(HasFailure());
    FrameSink& video = *video_sink;
    FrameSink& audio = *audio_sink;
    step(3);
    step_audio(4);
    ASSERT_TRUE(video.wait_count(3));
    ASSERT_TRUE(audio.wait_count(4));
    expect_in_order(video.frames(), k1080Frame10Bit);
    for (const auto& block : audio.frames()) {
        EXPECT_EQ(block.info.dwStatus, 0u);
        EXPECT_EQ(block.info.dwRawSize, kAudioBlock24Bit);
        EXPECT_NE(block.info.lpRawBuffer, nullptr);
        EXPECT_GT(block.info.dwCount, 0u);
    }
    // The port-1 snap request does not exist in the driver.
    DWORD size = 0;
    std::vector<BYTE> buffer(kAudioBlock24Bit);
    EXPECT_EQ(sdk().ORVSDI_SnapFrames(grabber(), 1, &camera_data_[1], buffer.data(),
                                      kAudioBlock24Bit, &size),
              ORVSDI_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(size, kAudioBlock24Bit);
}

// Done waits for a callback that runs on another thread; the frame stays readable until it
// returns.
TEST_F(Grab, DoneWaitsForARunningCallback) {
    open();
    FrameSink& sink = new_sink();
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    std::atomic<size_t> sum{0};
    std::string order;
    std::mutex order_lock;
    sink.on_frame = [&](const ORVSDI_FrameInfo& info) {
        if (sink.count() != 1)
            return;
        entered.set_value();
        released.wait();
        const BYTE* raw = static_cast<const BYTE*>(info.lpRawBuffer);
        for (DWORD i = 0; i < info.dwRawSize; i += 4096)
            sum += raw[i];
        std::lock_guard guard(order_lock);
        order += "returned ";
    };
    ASSERT_EQ(start(0, sink), ORVSDI_STATUS_OK);
    step(1);
    entered.get_future().wait();
    auto done = std::async(std::launch::async, [&] {
        EXPECT_EQ(sdk().ORVSDI_Done(grabber_.release()), ORVSDI_STATUS_OK);
        std::lock_guard guard(order_lock);
        order += "done";
    });
    release.set_value();
    done.get();
    EXPECT_EQ(order, "returned done");
}

// Done inside the callback: the instance goes when its grab thread ends.
TEST_F(Grab, DoneInsideTheCallback) {
    open();
    FrameSink& sink = new_sink();
    auto done = std::make_shared<std::promise<BYTE>>(); // the grab thread may outlive the test
    auto status = done->get_future();
    ASSERT_EQ(start(0, sink), ORVSDI_STATUS_OK);
    void* handle = grabber_.release();
    sink.on_frame = [&sink, done, handle](const ORVSDI_FrameInfo&) {
        if (sink.count() == 1)
            done->set_value(sdk().ORVSDI_Done(handle));
    };
    step(1);
    ASSERT_EQ(status.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(status.get(), ORVSDI_STATUS_OK);
    // The stop reached the driver no more: the instance was closing.
    EXPECT_TRUE(debugger_.contains(u"DeviceIOCtl(0xCE322618) failed. ErrorCode=995"));
    step(2);
    EXPECT_EQ(sink.count(), 1u);
}

} // namespace
