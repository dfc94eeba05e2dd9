// Grabbing through libORVSDI.so on a stepped board: an open grabber with DMA access, a sink that
// records what reaches the grab callback, and stepping helpers that wait for the kernel.
#pragma once

#include "sdk_test.h"

#include "velm/sim/stamp.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Records every callback of one port: the frame record, and the frame number stamped into the
// picture, read while the frame is still the client's.
class FrameSink {
public:
    struct Frame {
        ORVSDI_FrameInfo info;
        std::optional<uint32_t> stamp;
    };

    static void Callback(void* user, const ORVSDI_FrameInfo* info);

    // How to read the stamp of a video frame; no stamps are read without it.
    std::optional<velm::sim::RawLayout> layout;
    // Runs inside the callback after the frame was recorded.
    std::function<void(const ORVSDI_FrameInfo&)> on_frame;

    bool wait_count(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    size_t count() const;
    std::vector<Frame> frames() const;

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Frame> frames_;
};

class GrabTest : public SdkTest {
protected:
    // The grabber and its grab threads go before the machine.
    void TearDown() override {
        grabber_.reset();
        SdkTest::TearDown();
    }

    // Boots one stepped board, opens it and takes DMA access on port 0.
    void open(const BoardSpec& spec = {});
    void* grabber() const { return grabber_.get(); }

    // Advances the board by frames (audio blocks), each handled by the driver before the next.
    void step(unsigned frames);
    void step_audio(unsigned blocks);

    // A sink that lives until the grabber is gone: a grab may deliver after the test body ends.
    FrameSink& new_sink() { return sinks_.emplace_back(); }

    // Opens the board and grabs video and audio into two new sinks.
    std::pair<FrameSink*, FrameSink*> grab_video_and_audio();

    // Starts a grab on the port into the sink with a fresh camera data record.
    BYTE start(BYTE port, FrameSink& sink, DWORD pixel_format = PIXEL_FORMAT_YCRCB_20BIT);

    // The layout of the board's frames as delivered in pixel_format.
    static velm::sim::RawLayout layout_of(const ORVSDI_CameraData& data);

    ORVSDI_CameraData camera_data_[2]{};
    std::deque<FrameSink> sinks_;
    Grabber grabber_;
};
