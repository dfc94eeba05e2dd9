/*
 * Runs one libavcodec encoder inside a DirectShow transform filter. Starting the stream opens the
 * encoder through the derived class; encode then sends a frame and delivers whatever packets come
 * back. The end of the stream flushes and drains the encoder before the notice goes on. These
 * steps share the encoder and one packet, so encode works only between the start and the end or
 * stop.
 */
#include "compressor.h"

#include <cstring>

namespace velm::dshow {

Compressor::Compressor(LPCWSTR name, REFCLSID clsid, const AVCodec* codec)
    : CTransformFilter(name, nullptr, clsid), codec_(codec) {}

HRESULT Compressor::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) {
    pprop->cBuffers = std::max<long>(pprop->cBuffers, 2);
    pprop->cbBuffer = long(max_packet_size());
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAllocator->SetProperties(pprop, &actual);
    if (FAILED(hr))
        return hr;
    // A packet has to fit into one sample, so an allocator that settles for less than the derived
    // class's bound is refused.
    return actual.cbBuffer < pprop->cbBuffer ? E_FAIL : S_OK;
}

HRESULT Compressor::StartStreaming() {
    encoder_ = open_encoder();
    return encoder_ ? S_OK : E_FAIL;
}

HRESULT Compressor::StopStreaming() {
    encoder_.reset();
    return S_OK;
}

HRESULT Compressor::EndOfStream() {
    if (encoder_) {
        HRESULT hr = flush();
        if (SUCCEEDED(hr))
            hr = encode(nullptr);
        encoder_.reset(); // a drained encoder takes nothing more
        if (FAILED(hr))
            return hr;
    }
    return CTransformFilter::EndOfStream();
}

HRESULT Compressor::encode(const AVFrame* frame) {
    if (!encoder_)
        return VFW_E_WRONG_STATE;
    if (avcodec_send_frame(encoder_.get(), frame) < 0)
        return E_FAIL;
    // One frame may yield no packet or several, so this runs until the encoder wants more input
    // (EAGAIN) or is drained (EOF).
    for (;;) {
        const int rc = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return S_OK;
        if (rc < 0)
            return E_FAIL;
        HRESULT hr = deliver(*packet_);
        av_packet_unref(packet_.get());
        // S_FALSE ends the loop too: it is how downstream says that it wants no more data.
        if (hr != S_OK)
            return hr;
    }
}

HRESULT Compressor::deliver(const AVPacket& packet) {
    IMediaSample* sample = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (packet.size > sample->GetSize()) {
        sample->Release();
        return VFW_E_BUFFER_OVERFLOW;
    }
    std::memcpy(data, packet.data, size_t(packet.size));
    sample->SetActualDataLength(packet.size);
    REFERENCE_TIME start = 0, stop = 0;
    packet_times(packet, &start, &stop);
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint((packet.flags & AV_PKT_FLAG_KEY) != 0);
    sample->SetDiscontinuity(m_bSampleSkipped);
    m_bSampleSkipped = false;
    hr = m_pOutput->Deliver(sample);
    sample->Release();
    return hr;
}

} // namespace velm::dshow
