// The process's audio pins (g_AudioPins, in creation order) and the one audio grab they share.
#pragma once

#include "audio.h"

#include <functional>

namespace velm_capture {

class AudioPins {
public:
    static void Add(CVelmAudioStream* pin);
    static void Remove(CVelmAudioStream* pin);
    // Calls `visit` for every listed pin, in order, with the list locked.
    static void ForEach(const std::function<void(CVelmAudioStream*)>& visit);
};

} // namespace velm_capture
