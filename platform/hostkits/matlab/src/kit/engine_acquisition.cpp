// The acquisition of a video input object: running and acquiring, the frames the toolbox wants,
// and the frames delivered.
#include "adaptor_manager.h"

#include <utility>

namespace velm::imaqkit {

void Engine::attach(AdaptorManager* manager) {
    std::lock_guard guard(lock_);
    manager_ = manager;
}

// Clears the pointer only for the manager now attached, so destroying an older manager does not
// cut off a newer one.
void Engine::detach(AdaptorManager* manager) {
    std::lock_guard guard(lock_);
    if (manager_ == manager)
        manager_ = nullptr;
}

bool Engine::start(uint64_t frames_per_trigger, uint64_t frame_grab_interval) {
    {
        // The block ends before resume(), which takes the same lock itself and calls the adaptor
        // without it.
        std::lock_guard guard(lock_);
        if (running_ || !manager_)
            return false;
        frames_per_trigger_ = frames_per_trigger;
        // An interval of 0 becomes 1, because frame_wanted() divides by it.
        interval_ = frame_grab_interval ? frame_grab_interval : 1;
        // The counts start again for the new run; frames still in kept_ stay there until
        // take_frames().
        acquired_ = delivered_ = kept_in_run_ = 0;
    }
    return resume();
}

// Leaves the frame counts alone, so a stop and restart in mid-run goes on towards the same frames
// per trigger. The flags turn true only once startCapture() has succeeded.
bool Engine::resume() {
    kit::IAdaptor* adaptor = this->adaptor();
    if (!adaptor || !adaptor->startCapture())
        return false;
    std::lock_guard guard(lock_);
    running_ = acquiring_ = true;
    ++starts_;
    changed_.notify_all();
    return true;
}

bool Engine::stop() {
    kit::IAdaptor* adaptor = this->adaptor();
    // The adaptor is called without the lock, since frames it delivers while stopping need that
    // lock. They still count and can be kept.
    const bool stopped = adaptor && adaptor->stopCapture();
    std::lock_guard guard(lock_);
    // The flags fall even when stopCapture() fails, and stops_ counts the attempt; only the return
    // value tells the failure.
    running_ = acquiring_ = false;
    if (adaptor)
        ++stops_;
    changed_.notify_all();
    return stopped;
}

bool Engine::running() const {
    std::lock_guard guard(lock_);
    return running_;
}

bool Engine::acquiring() const {
    std::lock_guard guard(lock_);
    return acquiring_;
}

uint64_t Engine::frames_acquired() const {
    std::lock_guard guard(lock_);
    return acquired_;
}

uint64_t Engine::frames_delivered() const {
    std::lock_guard guard(lock_);
    return delivered_;
}

uint64_t Engine::capture_starts() const {
    std::lock_guard guard(lock_);
    return starts_;
}

uint64_t Engine::capture_stops() const {
    std::lock_guard guard(lock_);
    return stops_;
}

bool Engine::frame_wanted() const {
    std::lock_guard guard(lock_);
    // With an interval of 3, frames are wanted when 0, 3, 6 and so on have been acquired before
    // them, until enough are kept.
    return acquiring_ && kept_in_run_ < frames_per_trigger_ && acquired_ % interval_ == 0;
}

// Must follow the frame_wanted() question for the same frame: counting first would shift which
// frames of the interval are chosen.
void Engine::frame_acquired() {
    std::lock_guard guard(lock_);
    ++acquired_;
    changed_.notify_all();
}

kit::IAdaptorFrame* Engine::makeFrame(int frameType, int width, int height) {
    return Frame::make(frameType, width, height);
}

// Frames beyond the frames per trigger are not kept.
void Engine::deliverFrame(kit::IAdaptorFrame* frame) {
    // Declared before the guard, so a frame that is not kept is destroyed after the lock is
    // released.
    FramePtr own(dynamic_cast<Frame*>(frame));
    if (!own)
        return;
    std::lock_guard guard(lock_);
    ++delivered_;
    if (kept_in_run_ < frames_per_trigger_) {
        ++kept_in_run_;
        kept_.push_back(std::move(own));
    }
    changed_.notify_all();
}

bool Engine::wait_kept(uint64_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(lock_);
    // Counts the frames kept in this run rather than the size of kept_, so taking frames early
    // does not upset the wait. False means the time ran out first.
    return changed_.wait_for(guard, timeout, [&] { return kept_in_run_ >= n; });
}

bool Engine::wait_acquired(uint64_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] { return acquired_ >= n; });
}

std::vector<FramePtr> Engine::take_frames() {
    std::lock_guard guard(lock_);
    // kept_in_run_ is not lowered, so taking frames in mid-run makes no room for more.
    return std::exchange(kept_, {});
}

} // namespace velm::imaqkit
