/*
 * Chooses the sink for a device being opened: the test recording comes first, then the environment
 * variable decides. Only the default choice falls back to discarding sound; a device named there
 * that fails to open gives nullptr.
 */
#include "sink.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velm::audio {
namespace {

// ALSA's default device, else the null sink: a machine without a sound card plays nothing.
std::unique_ptr<Sink> open_default(const PcmFormat& format) {
    std::string why;
    if (auto sink = make_alsa_sink("default", format, &why))
        return sink;
    static std::atomic<bool> said{false};
    // The atomic exchange lets one caller print, even when several threads open devices together.
    if (!said.exchange(true))
        std::fprintf(
            stderr, "velmaudio: ALSA's default device cannot play (%s); wave output is discarded\n",
            why.c_str());
    return make_null_sink();
}

} // namespace

std::unique_ptr<Sink> open_sink(const PcmFormat& format, const WAVEFORMATEX& opened) {
    if (auto recording = make_recording_sink_if_on(opened))
        return recording;
    const char* value = std::getenv("VELMORA_AUDIO");
    std::string_view choice = value && *value ? value : "alsa";
    if (choice == "null")
        return make_null_sink();
    if (choice == "alsa")
        return open_default(format);
    // Both "alsa:hw:0" and "hw:0" open hw:0.
    if (choice.starts_with("alsa:"))
        choice.remove_prefix(5);
    return make_alsa_sink(std::string(choice), format);
}

} // namespace velm::audio
