/*
 * Plays frames on an ALSA device opened in blocking mode. The factory opens and configures the
 * handle, then passes it to the sink, which closes it when destroyed. A write loops until ALSA has
 * taken all frames or reports an error it cannot recover from.
 */
#include "sink.h"

#include <alsa/asoundlib.h>

#include <mutex>

namespace velm::audio {
namespace {

constexpr unsigned kLatencyUs = 100000;

class AlsaSink final : public Sink {
public:
    AlsaSink(snd_pcm_t* pcm, unsigned frame_bytes) : pcm_(pcm), frame_bytes_(frame_bytes) {}
    ~AlsaSink() override { snd_pcm_close(pcm_); }

    bool write(const BYTE* data, size_t bytes) override {
        snd_pcm_uframes_t frames = bytes / frame_bytes_;
        while (frames > 0) {
            snd_pcm_sframes_t done = snd_pcm_writei(pcm_, data, frames);
            if (done < 0) {
                // Recovery prepares the stream again after an underrun or a suspend; no frames
                // were taken, so the same ones are retried.
                if (snd_pcm_recover(pcm_, int(done), 1) < 0)
                    return false;
                continue;
            }
            // ALSA counts frames, not bytes: 100 of 480 frames taken at 4 bytes each move data by
            // 400 and leave 380.
            data += size_t(done) * frame_bytes_;
            frames -= snd_pcm_uframes_t(done);
        }
        return true;
    }
    void drop() override {
        snd_pcm_drop(pcm_);
        // After snd_pcm_drop the stream is stopped and takes no frames until it is prepared again.
        snd_pcm_prepare(pcm_);
    }

private:
    snd_pcm_t* pcm_;
    unsigned frame_bytes_;
};

// The library prints every step of a failed open on stderr; the caller reports the failure.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(ignore_alsa_error); });
}

std::nullptr_t failed(int error, std::string* why) {
    if (why)
        *why = snd_strerror(error);
    return nullptr;
}

} // namespace

std::unique_ptr<Sink> make_alsa_sink(const std::string& device, const PcmFormat& format,
                                     std::string* why) {
    quiet_alsa();
    snd_pcm_t* pcm = nullptr;
    if (int error = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0); error < 0)
        return failed(error, why);
    const snd_pcm_format_t sample =
        format.sample_bytes == 3 ? SND_PCM_FORMAT_S24_3LE : SND_PCM_FORMAT_S16_LE;
    if (int error = snd_pcm_set_params(pcm, sample, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                                       format.rate, 1, kLatencyUs);
        error < 0) {
        // No sink owns the handle yet, so this path must close it.
        snd_pcm_close(pcm);
        return failed(error, why);
    }
    return std::make_unique<AlsaSink>(pcm, format.frame_bytes());
}

} // namespace velm::audio
