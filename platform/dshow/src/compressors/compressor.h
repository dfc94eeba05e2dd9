// What the video and audio compressors share: a transform filter around one libavcodec encoder,
// opened for each run, whose packets go downstream one sample each and which is drained at the
// end of the stream.
#pragma once

#include "av_ptr.h"

#include <streams.h>

namespace velm::dshow {

class Compressor : public CTransformFilter {
public:
    Compressor(LPCWSTR name, REFCLSID clsid, const AVCodec* codec);

    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    // Sends what the encoder holds downstream, then the end of the stream.
    HRESULT EndOfStream() override;

    const AVCodec* codec() const { return codec_; }

protected:
    // An encoder opened for the connected types; null when it cannot be opened.
    virtual CodecContextPtr open_encoder() = 0;
    virtual size_t max_packet_size() = 0;
    // The sample times of a packet the encoder gave back.
    virtual void packet_times(const AVPacket& packet, REFERENCE_TIME* start,
                              REFERENCE_TIME* stop) = 0;
    // Hands the encoder what the filter still holds before it is drained.
    virtual HRESULT flush() { return S_OK; }

    // frame null drains the encoder. Every packet it gives back is delivered.
    HRESULT encode(const AVFrame* frame);

    CodecContextPtr encoder_; // while streaming

private:
    HRESULT deliver(const AVPacket& packet);

    const AVCodec* codec_;
    PacketPtr packet_{av_packet_alloc()};
};

} // namespace velm::dshow
