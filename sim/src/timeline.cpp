/*
 * Merges scheduled actions, video ticks, audio blocks and whole seconds into one ordered stream.
 * next() works out the earliest event without changing anything; consume() then moves the clock to
 * it and advances the source it came from.
 */
#include "timeline.h"

#include "audio_source.h"

#include <algorithm>

namespace velm::sim {

namespace {

constexpr uint64_t kSecond = 1000000000;

uint64_t audio_time(uint64_t block) {
    return uint64_t((unsigned __int128)block * kAudioBlockSamples * kSecond / kAudioSampleRate);
}

} // namespace

uint64_t Timeline::video_time(uint64_t tick) const {
    // Computed from the base for each tick, so rounding does not add up. Tick 1 of 1080i50 is
    // 1000000000 / (25 * 2), or 20 ms.
    unsigned __int128 ns = (unsigned __int128)tick * standard_->rate_den * kSecond;
    return video_base_ + uint64_t(ns / (uint64_t(standard_->rate_num) * ticks_per_frame()));
}

Event Timeline::next() const {
    // On equal times: scheduled actions, then video, then audio, then the second.
    Event e;
    e.kind = Event::video;
    e.time = video_time(video_tick_);
    bool field1 = standard_->interlaced && video_tick_ % 2 == 1;
    e.part = !standard_->interlaced ? VideoPart::frame
             : field1               ? VideoPart::field1
                                    : VideoPart::field2;
    e.frame_end = !field1;
    if (audio_time(audio_block_) < e.time) {
        e = Event{};
        e.kind = Event::audio;
        e.time = audio_time(audio_block_);
        // audio_block_ counts block ends from 1, while blocks are numbered from 0.
        e.audio_block = audio_block_ - 1;
    }
    if (second_ * kSecond < e.time) {
        e = Event{};
        e.kind = Event::second;
        e.time = second_ * kSecond;
    }
    if (!scheduled_.empty() && scheduled_.begin()->first <= e.time) {
        e = Event{};
        e.kind = Event::scheduled;
        e.time = scheduled_.begin()->first;
        e.action = scheduled_.begin()->second;
    }
    return e;
}

void Timeline::consume(const Event& event) {
    now_ = event.time;
    switch (event.kind) {
    case Event::scheduled:
        // Removes the head, so nothing earlier may be scheduled between next() and this call.
        scheduled_.erase(scheduled_.begin());
        break;
    case Event::video:
        ++video_tick_;
        break;
    case Event::audio:
        ++audio_block_;
        break;
    case Event::second:
        ++second_;
        break;
    }
}

void Timeline::set_standard(const VideoStandard& standard) {
    standard_ = &standard;
    // The first tick of the new standard ends one full period from now; audio and seconds keep
    // their own counts.
    video_base_ = now_;
    video_tick_ = 1;
}

void Timeline::schedule(uint64_t time, const ScheduledAction& action) {
    // A past time becomes now, so card time cannot run backwards.
    scheduled_.emplace(std::max(time, now_), action);
}

} // namespace velm::sim
