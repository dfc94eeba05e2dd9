// Owning pointers for FFmpeg's codec objects.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace velm::dshow {

// One deleter is overloaded on the object type, so each alias below frees with the matching FFmpeg
// call. Where a call takes the pointer's address and nulls it, that clears just the by-value
// parameter, a copy of what the unique_ptr held.
struct AvFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    void operator()(AVFrame* f) const { av_frame_free(&f); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
    void operator()(SwrContext* s) const { swr_free(&s); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, AvFree>;
using FramePtr = std::unique_ptr<AVFrame, AvFree>;
using PacketPtr = std::unique_ptr<AVPacket, AvFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AvFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, AvFree>;

} // namespace velm::dshow
