/*
 * Turns 48 kHz PCM into packets of a libavcodec audio encoder, as a DirectShow transform filter.
 * The formats on offer are found by opening the encoder with each candidate, and one of them is
 * the chosen format that the output pin proposes and lets an application change while stopped.
 * When streaming, each sample goes through a resampler into a FIFO in the encoder's own sample
 * format, and frames of the encoder's size are cut from it and encoded. Packet times come from
 * counting samples after the first input time.
 */
#include "audio_compressor.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cstring>
#include <optional>
#include <vector>

namespace velm::dshow {
namespace {

constexpr int kInputRate = 48000;
// Also the FIFO's first capacity, which resample raises as needed. At 48 kHz it is about 85 ms.
constexpr int kPcmFrame = 4096; // samples per packet of a format without frames
const int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 11025, 8000};

struct OutputFormat {
    int rate;
    int channels;
    int bit_rate; // bit/s; 0 for a rate fixed by the format
    bool operator==(const OutputFormat&) const = default;
};

struct PcmInput {
    int channels;
    int bits;
};

// 16- or 24-bit PCM (plain or extensible) at 48 kHz, one or two channels.
std::optional<PcmInput> pcm_input_of(const AM_MEDIA_TYPE& mt) {
    if (mt.majortype != MEDIATYPE_Audio || mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat ||
        mt.cbFormat < sizeof(WAVEFORMATEX))
        return std::nullopt;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    bool pcm = wf->wFormatTag == WAVE_FORMAT_PCM;
    // The size is checked before the longer structure is read. Valid bits must equal the
    // container's bits, so 24-bit samples kept in 32 bits are refused.
    if (wf->wFormatTag == WAVE_FORMAT_EXTENSIBLE && mt.cbFormat >= sizeof(WAVEFORMATEXTENSIBLE)) {
        const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mt.pbFormat);
        pcm = ext->SubFormat == KSDATAFORMAT_SUBTYPE_PCM &&
              ext->Samples.wValidBitsPerSample == wf->wBitsPerSample;
    }
    // The block must be tightly packed, 6 bytes for 24-bit stereo, because Receive and resample
    // step through the data by that size.
    if (!pcm || wf->nSamplesPerSec != kInputRate || wf->nChannels < 1 || wf->nChannels > 2 ||
        (wf->wBitsPerSample != 16 && wf->wBitsPerSample != 24) ||
        wf->nBlockAlign != wf->nChannels * wf->wBitsPerSample / 8)
        return std::nullopt;
    return PcmInput{wf->nChannels, wf->wBitsPerSample};
}

// The subtypes made from wave format tags differ from PCM's only in Data1, which holds the tag.
GUID tag_subtype(WORD tag) {
    GUID g = MEDIASUBTYPE_PCM;
    g.Data1 = tag;
    return g;
}

// The first format the encoder lists will do, as the resampler converts to it; an encoder without
// a list gets 16-bit.
AVSampleFormat sample_format_of(const AVCodec* codec) {
    return codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
}

// No list means the encoder sets no limit; a list ends with a zero.
bool takes_rate(const AVCodec* codec, int rate) {
    if (!codec->supported_samplerates)
        return true;
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (*r == rate)
            return true;
    return false;
}

// The encoder's own block; else the bytes of one frame when every frame has the same, so that a
// reader of the file counts frames by their bytes.
int block_align_of(const AVCodecContext& c) {
    // At 128000 bit/s, 1152 samples a frame and 48000 Hz, a frame is 147456000 / 384000 = 384
    // bytes. At 44100 Hz the division leaves a remainder, so the last line decides, which gives 1
    // for a codec without a fixed sample size. The limit of 0xFFFF is what the WORD nBlockAlign
    // can hold.
    if (c.block_align > 0)
        return c.block_align;
    const int64_t bits = int64_t(c.bit_rate) * c.frame_size;
    const int64_t per_byte = 8 * int64_t(c.sample_rate);
    if (bits > 0 && bits % per_byte == 0 && bits / per_byte <= 0xFFFF)
        return int(bits / per_byte);
    return std::max(1, c.ch_layout.nb_channels * av_get_bits_per_sample(c.codec_id) / 8);
}

class AudioCompressor;

class AudioOutputPin final : public CTransformOutputPin, public IAMStreamConfig {
public:
    AudioOutputPin(AudioCompressor* filter, HRESULT* phr);

    // Both bases bring the IUnknown methods; the macro defines them once for the pin and passes
    // them to its owner.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAMStreamConfig)
            return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        return CTransformOutputPin::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;

private:
    AudioCompressor* compressor() const;
};

class AudioCompressor final : public Compressor {
public:
    // The codec table gives bit rates in thousands, while OutputFormat holds bit/s.
    AudioCompressor(const AudioCodecInfo& info, const AVCodec* codec)
        : Compressor(info.name, info.clsid, codec),
          info_(info), chosen_{kInputRate, 2, info.default_bit_rate * 1000} {}

    // The capabilities: every rate, channel count and bit rate the encoder opens with.
    const std::vector<OutputFormat>& capabilities() {
        // Once filled the list does not change, so the returned reference stays good after the
        // lock is released and an index keeps naming the same format. The order is by rate, then
        // stereo before mono, then bit rate.
        CAutoLock lock(&m_csFilter);
        if (caps_.empty()) {
            for (int rate : kRates)
                for (int channels : {2, 1})
                    add_capabilities(rate, channels);
        }
        return caps_;
    }

    // The format of a capability as a media type; fails when the encoder will not open.
    HRESULT media_type_of(const OutputFormat& f, CMediaType* mt) {
        // A fresh encoder is opened for each description, because its extradata, frame size and
        // block size are known only after opening.
        CodecContextPtr c = open(f);
        if (!c)
            return VFW_E_TYPE_NOT_ACCEPTED;
        const ULONG extra = ULONG(std::max(c->extradata_size, 0));
        *mt = CMediaType(&MEDIATYPE_Audio);
        const GUID subtype = tag_subtype(info_.format_tag);
        mt->SetSubtype(&subtype);
        mt->SetFormatType(&FORMAT_WaveFormatEx);
        auto* wf = reinterpret_cast<WAVEFORMATEX*>(
            mt->AllocFormatBuffer(ULONG(sizeof(WAVEFORMATEX)) + extra));
        if (!wf)
            return E_OUTOFMEMORY;
        wf->wFormatTag = info_.format_tag;
        wf->nChannels = WORD(f.channels);
        wf->nSamplesPerSec = DWORD(f.rate);
        wf->wBitsPerSample = WORD(av_get_bits_per_sample(c->codec_id));
        wf->nBlockAlign = WORD(block_align_of(*c));
        // find_capability tells formats apart by this number. A bit rate of 128000 gives 16000.
        // Without a bit rate, framed formats spread a block over its frame: 1024 bytes per 2048
        // samples at 48000 Hz give 24000. Unframed ones multiply: 4 bytes at 48000 Hz give 192000.
        if (c->bit_rate > 0)
            wf->nAvgBytesPerSec = DWORD(c->bit_rate / 8);
        else if (c->frame_size > 0)
            wf->nAvgBytesPerSec = DWORD(int64_t(wf->nBlockAlign) * f.rate / c->frame_size);
        else
            wf->nAvgBytesPerSec = DWORD(wf->nBlockAlign) * DWORD(f.rate);
        wf->cbSize = WORD(extra);
        // The encoder's extradata lies directly behind the structure, where cbSize tells a reader
        // to look for it.
        if (extra)
            std::memcpy(wf + 1, c->extradata, extra);
        mt->SetTemporalCompression(FALSE);
        if (info_.format_tag == WAVE_FORMAT_PCM)
            mt->SetSampleSize(wf->nBlockAlign);
        else
            mt->SetVariableSize();
        return S_OK;
    }

    OutputFormat current() {
        CAutoLock lock(&m_csFilter);
        return chosen_;
    }

    // One of the capabilities, while stopped; a connected output is connected again.
    HRESULT choose(const AM_MEDIA_TYPE& mt) {
        CMediaType chosen;
        {
            CAutoLock lock(&m_csFilter);
            if (!IsStopped())
                return VFW_E_NOT_STOPPED;
            // Sets chosen_ before any reconnection, since CheckTransform accepts only the type of
            // the chosen format. It takes the filter's lock again through capabilities(), which
            // the same thread may do.
            HRESULT hr = find_capability(mt, &chosen);
            // With the output unconnected, the choice simply applies to the next connection.
            if (FAILED(hr) || !m_pOutput || !m_pOutput->IsConnected())
                return hr;
        }
        // Outside the filter's lock: the graph takes its own lock before the filter's.
        return ReconnectPin(m_pOutput, &chosen);
    }

    // Types
    HRESULT CheckInputType(const CMediaType* mtIn) override {
        return pcm_input_of(*mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The input type plays no part, as the resampler bridges any accepted input. The output must
    // equal the chosen format's type, format block included.
    HRESULT CheckTransform(const CMediaType*, const CMediaType* mtOut) override {
        CMediaType mine;
        if (FAILED(media_type_of(current(), &mine)))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return mine == *mtOut ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override {
        if (iPosition > 0)
            return VFW_S_NO_MORE_ITEMS;
        HRESULT hr = media_type_of(current(), pMediaType);
        return FAILED(hr) ? VFW_S_NO_MORE_ITEMS : S_OK;
    }

    // Streaming
    HRESULT StartStreaming() override {
        input_ = pcm_input_of(m_pInput->CurrentMediaType());
        if (!input_)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // The base call comes first because the resampler and FIFO below are set up from the open
        // encoder's layout, sample format and rate.
        HRESULT hr = Compressor::StartStreaming();
        if (FAILED(hr))
            return hr;
        AVChannelLayout in_layout{};
        av_channel_layout_default(&in_layout, input_->channels);
        SwrContext* swr = nullptr;
        // 24-bit input is declared as 32-bit because resample widens it before conversion.
        const AVSampleFormat in_format = input_->bits == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
        if (swr_alloc_set_opts2(&swr, &encoder_->ch_layout, encoder_->sample_fmt,
                                encoder_->sample_rate, &in_layout, in_format, kInputRate, 0,
                                nullptr) < 0)
            return E_FAIL;
        // Owned before swr_init, so a failure there does not leak it.
        resampler_.reset(swr);
        if (swr_init(swr) < 0)
            return E_FAIL;
        fifo_.reset(
            av_audio_fifo_alloc(encoder_->sample_fmt, encoder_->ch_layout.nb_channels, kPcmFrame));
        frame_.reset(av_frame_alloc());
        // An encoder that reports frame size 0 takes any number of samples, so it gets packets of
        // kPcmFrame.
        frame_samples_ = encoder_->frame_size > 0 ? encoder_->frame_size : kPcmFrame;
        // Each run counts its samples from zero and takes its origin from its own first sample.
        samples_out_ = 0;
        have_origin_ = false;
        return fifo_ ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT StopStreaming() override {
        resampler_.reset();
        fifo_.reset();
        frame_.reset();
        return Compressor::StopStreaming();
    }

    HRESULT Receive(IMediaSample* pSample) override {
        if (!encoder_)
            return VFW_E_WRONG_STATE;
        BYTE* data = nullptr;
        if (FAILED(pSample->GetPointer(&data)))
            return E_POINTER;
        REFERENCE_TIME start = 0, stop = 0;
        // Only the run's first sample is asked for its time. Later times follow from the sample
        // count, so gaps or jitter in the input's times do not reach the packets.
        if (!have_origin_ && SUCCEEDED(pSample->GetTime(&start, &stop)))
            origin_ = start;
        have_origin_ = true;
        const int block = input_->channels * input_->bits / 8;
        // Counts samples per channel: 3840 bytes of 24-bit stereo, 6 bytes each, make 640.
        const int count = pSample->GetActualDataLength() / block;
        HRESULT hr = resample(data, count);
        return FAILED(hr) ? hr : encode_whole_frames(false);
    }

protected:
    CTransformOutputPin* NewOutputPin(HRESULT* phr) override {
        return new AudioOutputPin(this, phr);
    }

    CodecContextPtr open_encoder() override { return open(current()); }

    size_t max_packet_size() override {
        // Opens an encoder of its own for the chosen format instead of relying on encoder_. The
        // bound allows 4 bytes per sample and channel plus a margin: 1024 stereo samples with no
        // block size give 8192 + 16384 = 24576 bytes. It is 0 when the encoder will not open.
        CodecContextPtr c = open(current());
        if (!c)
            return 0;
        const int samples = c->frame_size > 0 ? c->frame_size : kPcmFrame;
        return size_t(samples) * size_t(c->ch_layout.nb_channels) * 4 +
               size_t(std::max(c->block_align, 0)) + 16384;
    }

    void packet_times(const AVPacket& packet, REFERENCE_TIME* start,
                      REFERENCE_TIME* stop) override {
        // Packet times count samples at this rate. With 1024 priming samples at 48000 Hz, a first
        // packet at -1024 starts at origin_, and the next, at 0, starts 213333 units of 100 ns
        // later. Multiplying before dividing keeps the fraction from being lost early.
        const int rate = encoder_->sample_rate;
        // The encoder's priming samples come before the first input sample: the stream's
        // times start at the input's first time all the same.
        const int64_t first =
            (packet.pts == AV_NOPTS_VALUE ? 0 : packet.pts) + encoder_->initial_padding;
        *start = origin_ + first * 10'000'000 / rate;
        *stop = origin_ + (first + packet.duration) * 10'000'000 / rate;
    }

    // The samples the resampler holds, then a last frame, short or padded with silence.
    HRESULT flush() override {
        // The resampler must be emptied before the last frame is cut, or its samples would miss
        // the final packet.
        HRESULT hr = resample(nullptr, 0);
        if (FAILED(hr))
            return hr;
        return encode_whole_frames(true);
    }

private:
    void add_capabilities(int rate, int channels) {
        if (!takes_rate(codec(), rate))
            return;
        std::vector<int> bit_rates;
        for (int k : info_.bit_rates)
            bit_rates.push_back(k * 1000);
        // A format with no list of bit rates still gets one entry, with 0 for a rate fixed by the
        // format.
        if (bit_rates.empty())
            bit_rates.push_back(0);
        for (int bit_rate : bit_rates) {
            const OutputFormat f{rate, channels, bit_rate};
            // The opened encoder serves only as a test and is freed at once.
            if (open(f))
                caps_.push_back(f);
        }
    }

    // The capability the type names (tag, rate, channels and bytes per second) becomes the
    // output format.
    HRESULT find_capability(const AM_MEDIA_TYPE& mt, CMediaType* chosen) {
        if (mt.majortype != MEDIATYPE_Audio || mt.formattype != FORMAT_WaveFormatEx ||
            mt.cbFormat < sizeof(WAVEFORMATEX) || !mt.pbFormat)
            return VFW_E_INVALIDMEDIATYPE;
        const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        for (const OutputFormat& f : capabilities()) {
            // The cheap comparisons come first, since media_type_of opens an encoder. It also
            // writes to chosen for candidates that are then passed over, so chosen counts only
            // when S_OK is returned.
            if (f.rate != int(wf->nSamplesPerSec) || f.channels != wf->nChannels ||
                wf->wFormatTag != info_.format_tag || FAILED(media_type_of(f, chosen)))
                continue;
            const auto* cf = reinterpret_cast<const WAVEFORMATEX*>(chosen->Format());
            // Bytes per second separate entries that differ only in bit rate: 128000 bit/s is
            // 16000, 192000 is 24000.
            if (cf->nAvgBytesPerSec != wf->nAvgBytesPerSec)
                continue;
            chosen_ = f;
            return S_OK;
        }
        return VFW_E_INVALIDMEDIATYPE;
    }

    CodecContextPtr open(const OutputFormat& f) const {
        CodecContextPtr c(avcodec_alloc_context3(codec()));
        if (!c)
            return {};
        c->sample_rate = f.rate;
        av_channel_layout_default(&c->ch_layout, f.channels);
        c->sample_fmt = sample_format_of(codec());
        c->bit_rate = f.bit_rate;
        // One tick per sample, so a frame's pts is simply the number of samples sent before it.
        c->time_base = AVRational{1, f.rate};
        if (avcodec_open2(c.get(), codec(), nullptr) < 0)
            return {};
        return c;
    }

    // Converts count input samples (none: what the resampler still holds) into the FIFO.
    HRESULT resample(const BYTE* data, int count) {
        // An upper bound that includes what the resampler already holds; swr_convert may make
        // fewer, and only those are written to the FIFO.
        const int room = swr_get_out_samples(resampler_.get(), count);
        if (room < 0)
            return E_FAIL;
        if (room == 0)
            return S_OK;
        if (av_audio_fifo_realloc(fifo_.get(), av_audio_fifo_size(fifo_.get()) + room) < 0)
            return E_OUTOFMEMORY;
        std::vector<uint8_t*> planes(size_t(encoder_->ch_layout.nb_channels));
        std::vector<std::vector<uint8_t>> storage(planes.size());
        const int bytes = av_get_bytes_per_sample(encoder_->sample_fmt);
        const bool planar = av_sample_fmt_is_planar(encoder_->sample_fmt);
        for (size_t i = 0; i < (planar ? planes.size() : 1); ++i) {
            // Planar formats get a buffer per channel, interleaved ones a single buffer for all.
            // For 1000 stereo samples that is two of 4000 bytes in planar float, or one of 4000 in
            // interleaved 16-bit.
            storage[i].resize(size_t(room) * size_t(bytes) * (planar ? 1 : planes.size()));
            planes[i] = storage[i].data();
        }
        std::vector<int32_t> widened;
        const uint8_t* in = data;
        if (data && input_->bits == 24) {
            // Packed 24-bit samples become the high bytes of 32-bit ones.
            widened.resize(size_t(count) * size_t(input_->channels));
            for (size_t i = 0; i < widened.size(); ++i) {
                const BYTE* s = data + i * 3;
                // The bytes 56 34 12 (hex) become 0x12345600: the low byte is zero, and the
                // sample's sign bit lands in the top bit.
                widened[i] =
                    int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24);
            }
            in = reinterpret_cast<const uint8_t*>(widened.data());
        }
        const uint8_t* in_planes[1] = {in};
        // Null input makes the resampler give out what it still holds.
        const int made = swr_convert(resampler_.get(), planes.data(), room,
                                     data ? in_planes : nullptr, data ? count : 0);
        if (made < 0)
            return E_FAIL;
        if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes.data()), made) < made)
            return E_OUTOFMEMORY;
        return S_OK;
    }

    // Sends each whole frame in the FIFO; at the end also the rest.
    HRESULT encode_whole_frames(bool last) {
        for (;;) {
            const int held = av_audio_fifo_size(fifo_.get());
            // With 2500 samples held and frames of 1024, two frames go out and 452 samples wait
            // for more input; with last set they go out too.
            if (held == 0 || (held < frame_samples_ && !last))
                return S_OK;
            const bool variable = encoder_->frame_size == 0 ||
                                  (codec()->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
            const int take = std::min(held, frame_samples_);
            frame_.reset(av_frame_alloc());
            // A short last frame keeps its length if the encoder allows it; otherwise it is filled
            // up, so 452 samples become 1024.
            frame_->nb_samples = take < frame_samples_ && !variable ? frame_samples_ : take;
            frame_->format = encoder_->sample_fmt;
            frame_->sample_rate = encoder_->sample_rate;
            av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout);
            if (av_frame_get_buffer(frame_.get(), 0) < 0)
                return E_OUTOFMEMORY;
            // The whole frame is silenced first and the read then overwrites its first take
            // samples, which leaves the padding silent.
            av_samples_set_silence(frame_->extended_data, 0, frame_->nb_samples,
                                   encoder_->ch_layout.nb_channels, encoder_->sample_fmt);
            av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->extended_data), take);
            frame_->pts = samples_out_;
            // Padding counts as well, so the numbering follows what the encoder was given.
            samples_out_ += frame_->nb_samples;
            HRESULT hr = encode(frame_.get());
            // Anything but S_OK, other success codes included, ends the loop and goes back to the
            // caller.
            if (hr != S_OK)
                return hr;
        }
    }

    // Held by reference, so the codec's entry must outlive the filter.
    const AudioCodecInfo& info_;
    std::vector<OutputFormat> caps_; // made on first use
    OutputFormat chosen_;
    std::optional<PcmInput> input_;
    ResamplerPtr resampler_;
    AudioFifoPtr fifo_;
    FramePtr frame_;
    int frame_samples_ = 0;
    int64_t samples_out_ = 0;
    // Time of the run's first input sample in 100-ns units, which packet_times adds to each
    // packet's offset.
    REFERENCE_TIME origin_ = 0;
    bool have_origin_ = false;

    friend class AudioOutputPin;
};

AudioOutputPin::AudioOutputPin(AudioCompressor* filter, HRESULT* phr)
    : CTransformOutputPin(u"Compressor output pin", filter, phr, u"Output") {}

AudioCompressor* AudioOutputPin::compressor() const {
    // The cast holds because this pin's constructor takes only an AudioCompressor.
    return static_cast<AudioCompressor*>(m_pTransformFilter);
}

STDMETHODIMP AudioOutputPin::SetFormat(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    return compressor()->choose(*pmt);
}

STDMETHODIMP AudioOutputPin::GetFormat(AM_MEDIA_TYPE** ppmt) {
    if (!ppmt)
        return E_POINTER;
    CMediaType mt;
    HRESULT hr = compressor()->media_type_of(compressor()->current(), &mt);
    if (FAILED(hr))
        return hr;
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP AudioOutputPin::GetNumberOfCapabilities(int* piCount, int* piSize) {
    if (!piCount || !piSize)
        return E_POINTER;
    *piCount = int(compressor()->capabilities().size());
    *piSize = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    return S_OK;
}

STDMETHODIMP AudioOutputPin::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
    if (!ppmt || !pSCC)
        return E_POINTER;
    const auto& caps = compressor()->capabilities();
    // An index past the end gives S_FALSE, not an error, so a caller can count up until it stops
    // getting S_OK.
    if (iIndex < 0 || size_t(iIndex) >= caps.size())
        return S_FALSE;
    const OutputFormat& f = caps[size_t(iIndex)];
    CMediaType mt;
    HRESULT hr = compressor()->media_type_of(f, &mt);
    if (FAILED(hr))
        return hr;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
    AUDIO_STREAM_CONFIG_CAPS scc{};
    scc.guid = MEDIATYPE_Audio;
    // Each capability is one exact format, so minimum and maximum are equal throughout.
    scc.MinimumChannels = scc.MaximumChannels = ULONG(f.channels);
    scc.ChannelsGranularity = 1;
    scc.MinimumBitsPerSample = scc.MaximumBitsPerSample = wf->wBitsPerSample;
    scc.BitsPerSampleGranularity = 1;
    scc.MinimumSampleFrequency = scc.MaximumSampleFrequency = ULONG(f.rate);
    scc.SampleFrequencyGranularity = 1;
    // The caller's buffer must have the size GetNumberOfCapabilities reports.
    std::memcpy(pSCC, &scc, sizeof scc);
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

} // namespace

IBaseFilter* make_audio_compressor(const AudioCodecInfo& info) {
    // Null when this build of libavcodec lacks the encoder, so callers must check the result.
    const AVCodec* codec = avcodec_find_encoder_by_name(info.encoder);
    if (!codec)
        return nullptr;
    auto* filter = new AudioCompressor(info, codec);
    filter->NonDelegatingAddRef();
    return filter;
}

} // namespace velm::dshow
