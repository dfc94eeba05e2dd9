/*
 * Moves frames from the library's grab callback to the waiting test and drives the stepped board
 * that produces them. A test opens the board, starts a port with a sink, steps the board and waits
 * on the sink. The callback and the test's queries share the sink's records under one lock.
 */
#include "grab_fixture.h"

void FrameSink::Callback(void* user, const ORVSDI_FrameInfo* info) {
    auto* sink = static_cast<FrameSink*>(user);
    Frame frame{*info, std::nullopt};
    if (sink->layout && info->lpRawBuffer)
        frame.stamp =
            velm::sim::read_frame_stamp(info->lpRawBuffer, info->dwRawSize, *sink->layout);
    {
        std::lock_guard guard(sink->lock_);
        sink->frames_.push_back(frame);
    }
    sink->changed_.notify_all();
    // The lock is already released, so the hook may call count() or frames(), which take the same
    // non-recursive mutex.
    if (sink->on_frame)
        sink->on_frame(*info);
}

bool FrameSink::wait_count(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    // Records are never removed, so n counts from the sink's creation, across several grabs.
    // Frames that came before the call satisfy it at once.
    return changed_.wait_for(guard, timeout, [&] { return frames_.size() >= n; });
}

size_t FrameSink::count() const {
    std::lock_guard guard(lock_);
    return frames_.size();
}

std::vector<FrameSink::Frame> FrameSink::frames() const {
    std::lock_guard guard(lock_);
    return frames_;
}

void GrabTest::open(const BoardSpec& spec) {
    boot({spec});
    grabber_.reset(sdk().ORVSDI_Init());
    // A failed assertion leaves only this function; callers that go on must check for failure
    // themselves.
    ASSERT_NE(grabber_, nullptr);
    ASSERT_EQ(sdk().ORVSDI_GetDMAAccess(grabber(), 0), ORVSDI_STATUS_OK);
}

// One frame (block) at a time: the driver loads the next transfer in its DPC, and a stepped card
// does not wait for it.
void GrabTest::step(unsigned frames) {
    ASSERT_TRUE(machine_.step(frames));
}

void GrabTest::step_audio(unsigned blocks) {
    for (unsigned i = 0; i < blocks; ++i) {
        ASSERT_TRUE(board().step_audio_blocks(1));
        ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    }
}

BYTE GrabTest::start(BYTE port, FrameSink& sink, DWORD pixel_format) {
    ORVSDI_CameraData& data = camera_data_[port & 1];
    data = {};
    data.PixelFormat = pixel_format;
    const BYTE status =
        sdk().ORVSDI_StartGrab(grabber(), port, 0, &data, FrameSink::Callback, &sink);
    // The layout needs the camera status that StartGrab fills in, so a frame delivered before this
    // point gets no stamp on a new sink.
    if (status == ORVSDI_STATUS_OK && port == 0)
        sink.layout = layout_of(data);
    return status;
}

velm::sim::RawLayout GrabTest::layout_of(const ORVSDI_CameraData& data) {
    velm::sim::RawLayout layout;
    layout.pixel_format = data.PixelFormat;
    layout.width = data.CameraStatus.Width;
    layout.height = data.CameraStatus.Height;
    layout.interlaced = data.CameraStatus.Mode == CAMERA_MODE_INTERLACED;
    layout.field = 0;
    return layout;
}

std::pair<FrameSink*, FrameSink*> GrabTest::grab_video_and_audio() {
    // EXPECT is used below because ASSERT cannot leave a function that returns a value.
    open();
    EXPECT_EQ(sdk().ORVSDI_GetDMAAccess(grabber(), 1), ORVSDI_STATUS_OK);
    FrameSink& video = new_sink();
    FrameSink& audio = new_sink();
    EXPECT_EQ(start(0, video), ORVSDI_STATUS_OK);
    EXPECT_EQ(start(1, audio), ORVSDI_STATUS_OK);
    // The pointers stay valid when more sinks are added, since a deque does not move its elements
    // on emplace_back.
    return {&video, &audio};
}
