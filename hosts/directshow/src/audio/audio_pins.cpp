/*
 * Keeps a mutex-guarded list of the process's audio pins, which the grab callback walks to hand
 * out blocks and a graph's pins are started from.
 */
#include "audio_pins.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace velm_capture {
namespace {

// Changed by pin construction and destruction, walked by the grab thread.
struct PinList {
    std::mutex lock;
    std::vector<CVelmAudioStream*> pins;
};

PinList& g_AudioPins() {
    static PinList list;
    return list;
}

} // namespace

void AudioPins::Add(CVelmAudioStream* pin) {
    std::lock_guard lock(g_AudioPins().lock);
    g_AudioPins().pins.push_back(pin);
}

void AudioPins::Remove(CVelmAudioStream* pin) {
    std::lock_guard lock(g_AudioPins().lock);
    auto& pins = g_AudioPins().pins;
    pins.erase(std::remove(pins.begin(), pins.end(), pin), pins.end());
}

void AudioPins::ForEach(const std::function<void(CVelmAudioStream*)>& visit) {
    // Held across the visits so that no pin leaves the list meanwhile; `visit` must not call back
    // into AudioPins, as the mutex is not recursive.
    std::lock_guard lock(g_AudioPins().lock);
    for (CVelmAudioStream* pin : g_AudioPins().pins)
        visit(pin);
}

std::vector<CVelmAudioStream*> ActivateAudioPinsOf(IFilterGraph* graph) {
    std::vector<CVelmAudioStream*> started;
    if (!graph)
        return started;
    AudioPins::ForEach([&](CVelmAudioStream* pin) {
        // A pin already streaming is left out, so the caller later stops only what it started.
        if (pin->Filter()->GetFilterGraph() != graph || pin->IsStreaming())
            return;
        pin->Active();
        if (pin->IsStreaming())
            started.push_back(pin);
    });
    return started;
}

// Takes no list lock, so the given pins must still exist.
void DeactivateAudioPins(const std::vector<CVelmAudioStream*>& pins) {
    for (CVelmAudioStream* pin : pins)
        pin->Inactive();
}

} // namespace velm_capture
