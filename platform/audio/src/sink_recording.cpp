// One recording shared by every device opened while it is on; it is never destroyed, so a
// device still open at process exit can write into it.
#include "sink.h"

#include "velm/audio/recording.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace velm::audio {
namespace {

// The lock guards all of this and also each sink's interrupted_ flag, so one condition variable
// can wake writers for a release as well as for an interrupt.
struct Recording {
    std::mutex lock;
    std::condition_variable released;
    bool on = false;
    bool held = false;
    std::vector<BYTE> bytes;
    WAVEFORMATEX format{};
};

Recording& recording() {
    static auto* r = new Recording;
    return *r;
}

class RecordingSink final : public Sink {
public:
    bool write(const BYTE* data, size_t size) override {
        auto& r = recording();
        std::unique_lock lock(r.lock);
        // An interrupt must get through even while the recording is held, or a device reset would
        // wait until the test lets go.
        r.released.wait(lock, [&] { return !r.held || interrupted_; });
        if (interrupted_) {
            // The interrupt is used up by this one write: its data is left out yet reported as
            // played, and the next write records again.
            interrupted_ = false;
            return true;
        }
        r.bytes.insert(r.bytes.end(), data, data + size);
        return true;
    }
    void interrupt() override {
        auto& r = recording();
        std::lock_guard guard(r.lock);
        interrupted_ = true;
        r.released.notify_all();
    }
    void drop() override {
        std::lock_guard guard(recording().lock);
        // An interrupt that found no write running leaves the flag set; without this the next
        // write would lose its data.
        interrupted_ = false;
    }

private:
    bool interrupted_ = false; // guarded by the recording's lock
};

} // namespace

std::unique_ptr<Sink> make_recording_sink_if_on(const WAVEFORMATEX& opened) {
    std::lock_guard guard(recording().lock);
    if (!recording().on)
        return nullptr;
    recording().format = opened;
    return std::make_unique<RecordingSink>();
}

void use_recording_sink(bool on) {
    auto& r = recording();
    std::lock_guard guard(r.lock);
    r.on = on;
    r.held = false;
    r.bytes.clear();
    r.format = {};
    // Clearing held is not enough: a writer already waiting checks it again only when notified.
    r.released.notify_all();
}

std::vector<BYTE> recorded_bytes() {
    std::lock_guard guard(recording().lock);
    return recording().bytes;
}

WAVEFORMATEX recorded_format() {
    std::lock_guard guard(recording().lock);
    return recording().format;
}

void hold_recording(bool hold) {
    auto& r = recording();
    std::lock_guard guard(r.lock);
    r.held = hold;
    r.released.notify_all();
}

} // namespace velm::audio
