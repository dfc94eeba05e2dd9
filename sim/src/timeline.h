// Card time and the order of what happens in it: the end of each field or frame of the input,
// each embedded-audio block, each whole second, and scheduled actions (faults).
#pragma once

#include "frame_renderer.h"
#include "velm/sim/description.h"
#include "velm/sim/standards.h"

#include <cstdint>
#include <map>

namespace velm::sim {

struct ScheduledAction {
    enum Kind { signal_off, signal_on, removal, arrival, one_shot } kind = signal_off;
    const VideoStandard* standard = nullptr; // signal_on: the standard that returns
    OneShotFault fault = OneShotFault::dma_abort;
    unsigned channel = 0;
};

struct Event {
    enum Kind { scheduled, video, audio, second } kind = video;
    uint64_t time = 0;
    VideoPart part = VideoPart::frame; // video: field1 ends field 1 of an interlaced frame
    bool frame_end = false;            // video: a whole frame has arrived
    uint64_t audio_block = 0;          // audio: the block's number
    ScheduledAction action;            // scheduled
};

class Timeline {
public:
    explicit Timeline(const VideoStandard& standard) : standard_(&standard) {}

    uint64_t now() const { return now_; }
    const VideoStandard& standard() const { return *standard_; }

    Event next() const;               // the earliest pending event
    void consume(const Event& event); // card time moves to it

    // Video timing follows standard from now on.
    void set_standard(const VideoStandard& standard);
    void schedule(uint64_t time, const ScheduledAction& action);
    bool has_scheduled() const { return !scheduled_.empty(); }
    uint64_t frames_to_ns(uint64_t frames) const { return standard_->frame_time_ns(frames); }

private:
    uint64_t video_time(uint64_t tick) const;
    unsigned ticks_per_frame() const { return standard_->interlaced ? 2 : 1; }

    const VideoStandard* standard_;
    uint64_t now_ = 0;
    uint64_t video_base_ = 0; // card time of tick 0
    uint64_t video_tick_ = 1; // the next tick
    uint64_t audio_block_ = 1;
    uint64_t second_ = 1;
    std::multimap<uint64_t, ScheduledAction> scheduled_;
};

} // namespace velm::sim
