#include "sink.h"

#include <cstdlib>
#include <string_view>

namespace velm::audio {

std::unique_ptr<Sink> open_sink(const PcmFormat& format, const WAVEFORMATEX& opened) {
    if (auto recording = make_recording_sink_if_on(opened))
        return recording;
    const char* value = std::getenv("VELMORA_AUDIO");
    std::string_view choice = value && *value ? value : "alsa";
    if (choice == "null")
        return make_null_sink();
    if (choice == "alsa")
        return make_alsa_sink("default", format);
    if (choice.starts_with("alsa:"))
        choice.remove_prefix(5);
    return make_alsa_sink(std::string(choice), format);
}

} // namespace velm::audio
