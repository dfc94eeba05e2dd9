/*
 * Compresses raw video samples with one libavcodec encoder. Setting the input type opens a
 * temporary encoder to learn what the output type must carry; each run opens its own. Receive
 * converts a picture into one reused frame, numbers it from its start time and files the sample
 * times under that number, where the returning packet finds them. Key-frame rate and quality live
 * under the filter's lock and are copied when an encoder opens, so a change during a run waits for
 * the next one.
 */
#include "video_compressor.h"
#include "../picture_converter.h"
#include "../raw_video.h"
#include "quality_dialog.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

namespace velm::dshow {
namespace {

// The encoder's pixel format for an input: the first of the wishes the encoder takes.
AVPixelFormat choose_format(const AVCodec* codec, bool lossless, AVPixelFormat input) {
    static const AVPixelFormat kGrey[] = {AV_PIX_FMT_GRAY8, AV_PIX_FMT_NONE};
    static const AVPixelFormat kRgbLossless[] = {AV_PIX_FMT_BGR0,  AV_PIX_FMT_GBRP,
                                                 AV_PIX_FMT_BGRA,  AV_PIX_FMT_RGB24,
                                                 AV_PIX_FMT_BGR24, AV_PIX_FMT_NONE};
    static const AVPixelFormat kYuvLossless[] = {AV_PIX_FMT_YUV422P, AV_PIX_FMT_NONE};
    static const AVPixelFormat kLossy[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P,
                                           AV_PIX_FMT_NONE};
    const AVPixelFormat* wishes = kLossy;
    // Tested before the lossless case, so grey input is asked for as grey with any codec. There is
    // no colour fallback: an encoder without GRAY8 refuses the input.
    if (input == AV_PIX_FMT_GRAY8)
        wishes = kGrey;
    else if (lossless)
        wishes = input == AV_PIX_FMT_YUYV422 || input == AV_PIX_FMT_UYVY422 ? kYuvLossless
                                                                            : kRgbLossless;
    // The wishes are the outer loop, so their order decides and not the encoder's. An encoder that
    // lists YUV420P before YUVJ420P still gets YUVJ420P. A null format list matches nothing.
    for (; *wishes != AV_PIX_FMT_NONE; ++wishes)
        for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
            if (*f == *wishes)
                return *f;
    return AV_PIX_FMT_NONE;
}

// A FOURCC subtype is a fixed GUID with the code in Data1. MEDIASUBTYPE_PCM has the same remaining
// fields, so replacing Data1 is enough.
GUID fourcc_subtype(DWORD fourcc) {
    GUID g = MEDIASUBTYPE_PCM;
    g.Data1 = fourcc;
    return g;
}

// GetState and SetState copy this byte for byte, so its layout is also the format of a saved
// state. It must stay trivially copyable, and a changed member changes what existing states mean.
struct Settings {
    long key_frame_rate;
    double quality;
};

class VideoCompressor;

// The output pin carries IAMVideoCompression, as the filter does.
class VideoOutputPin final : public CTransformOutputPin {
public:
    VideoOutputPin(VideoCompressor* filter, HRESULT* phr);
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
};

class VideoCompressor final : public Compressor,
                              public IAMVideoCompression,
                              public IAMVfwCompressDialogs,
                              public ISpecifyPropertyPages {
public:
    VideoCompressor(const VideoCodecInfo& info, const AVCodec* codec)
        : Compressor(info.name, info.clsid, codec),
          info_(info), settings_{info.default_key_frame_rate, info.default_quality} {}

    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAMVideoCompression)
            return GetInterface(static_cast<IAMVideoCompression*>(this), ppv);
        // The two dialog interfaces are offered according to the row's dialog kind; a query for
        // the one the row lacks falls through to the base class and is answered there.
        if (riid == IID_IAMVfwCompressDialogs && info_.dialog == CompressorDialog::vfw_config)
            return GetInterface(static_cast<IAMVfwCompressDialogs*>(this), ppv);
        if (riid == IID_ISpecifyPropertyPages && info_.dialog == CompressorDialog::settings_page)
            return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
        return Compressor::NonDelegatingQueryInterface(riid, ppv);
    }

    // Types
    HRESULT CheckInputType(const CMediaType* mtIn) override {
        auto raw = raw_video_of(*mtIn);
        // An input that leaves no pixel format to choose is refused here, before SetMediaType
        // tries to open an encoder for it.
        if (!raw || choose_format(codec(), info_.lossless, raw->format) == AV_PIX_FMT_NONE)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    HRESULT SetMediaType(PIN_DIRECTION dir, const CMediaType* pmt) override {
        // The output type is derived from the input, so it is rebuilt as soon as the input type is
        // set, and a failure goes back to the caller.
        if (dir == PINDIR_INPUT)
            return make_output_type(*pmt);
        return S_OK;
    }

    HRESULT CheckTransform(const CMediaType*, const CMediaType* mtOut) override {
        // The output type is invalid until an input type has been taken, so no output is accepted
        // before that.
        return output_type_.IsValid() && mtOut->majortype == MEDIATYPE_Video &&
                       mtOut->subtype == output_type_.subtype &&
                       mtOut->formattype == FORMAT_VideoInfo
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override {
        if (iPosition > 0 || !output_type_.IsValid())
            return VFW_S_NO_MORE_ITEMS;
        *pMediaType = output_type_;
        return S_OK;
    }

    // Streaming
    HRESULT StartStreaming() override {
        input_ = raw_video_of(m_pInput->CurrentMediaType());
        if (!input_)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // The base call opens the encoder. It has to come before the converter and the frame,
        // which both take their pixel format from it.
        HRESULT hr = Compressor::StartStreaming();
        if (FAILED(hr))
            return hr;
        if (!converter_.open(input_->width, input_->height, input_->format, encoder_->pix_fmt))
            return E_FAIL;
        frame_.reset(av_frame_alloc());
        // av_frame_get_buffer works out its allocation from format, width and height, so they are
        // set before it is called.
        frame_->format = encoder_->pix_fmt;
        frame_->width = input_->width;
        frame_->height = input_->height;
        if (av_frame_get_buffer(frame_.get(), 0) < 0)
            return E_OUTOFMEMORY;
        // Numbers start again at zero with each run, so times left over from the last one would be
        // matched to the wrong packets.
        times_.clear();
        next_pts_ = 0;
        return S_OK;
    }

    HRESULT Receive(IMediaSample* pSample) override {
        BYTE* data = nullptr;
        // A sample shorter than a full picture is turned away before conversion, which would
        // otherwise read past its data.
        if (FAILED(pSample->GetPointer(&data)) ||
            size_t(pSample->GetActualDataLength()) < input_->image_size())
            return VFW_E_BUFFER_OVERFLOW;
        // The encoder may still hold a reference to this buffer from the previous send. The frame
        // then gets a buffer of its own, so writing the next picture does not change one still
        // being encoded.
        if (av_frame_make_writable(frame_.get()) < 0)
            return E_OUTOFMEMORY;
        uint8_t* planes[4];
        int strides[4];
        input_->planes(data, planes, strides);
        converter_.convert(planes, strides, frame_->data, frame_->linesize);
        frame_->pts = pts_of(pSample);
        frame_->quality = encoder_->global_quality; // a fixed quantiser is read per frame
        // The frame is reused; resetting the type leaves the choice of key or predicted picture to
        // the encoder.
        frame_->pict_type = AV_PICTURE_TYPE_NONE;
        return encode(frame_.get());
    }

    // IAMVideoCompression
    STDMETHODIMP put_KeyFrameRate(long KeyFrameRate) override {
        if (!info_.temporal)
            return E_NOTIMPL;
        CAutoLock lock(&m_csFilter);
        // A negative rate selects the row's default, 250 for H.264. Zero is stored and read back
        // as zero, and open_for raises it to 1.
        settings_.key_frame_rate = KeyFrameRate < 0 ? info_.default_key_frame_rate : KeyFrameRate;
        return S_OK;
    }
    STDMETHODIMP get_KeyFrameRate(long* pKeyFrameRate) override {
        if (!pKeyFrameRate)
            return E_POINTER;
        CAutoLock lock(&m_csFilter);
        *pKeyFrameRate = info_.temporal ? settings_.key_frame_rate : 1;
        return S_OK;
    }
    STDMETHODIMP put_PFramesPerKeyFrame(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_PFramesPerKeyFrame(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Quality(double Quality) override {
        if (info_.lossless)
            return E_NOTIMPL;
        if (Quality > 1.0)
            return E_INVALIDARG;
        CAutoLock lock(&m_csFilter);
        // A negative quality selects the row's default, so -1 gives 0.55 for H.264.
        settings_.quality = Quality < 0 ? info_.default_quality : Quality;
        return S_OK;
    }
    STDMETHODIMP get_Quality(double* pQuality) override {
        if (!pQuality)
            return E_POINTER;
        if (info_.lossless)
            return E_NOTIMPL;
        CAutoLock lock(&m_csFilter);
        *pQuality = settings_.quality;
        return S_OK;
    }
    STDMETHODIMP put_WindowSize(DWORDLONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_WindowSize(DWORDLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInfo(LPWSTR pszVersion, int* pcbVersion, LPWSTR pszDescription,
                         int* pcbDescription, long* pDefaultKeyFrameRate,
                         long* pDefaultPFramesPerKey, double* pDefaultQuality,
                         long* pCapabilities) override {
        copy_text(LIBAVCODEC_IDENT, pszVersion, pcbVersion);
        copy_text(codec()->long_name ? codec()->long_name : codec()->name, pszDescription,
                  pcbDescription);
        if (pDefaultKeyFrameRate)
            *pDefaultKeyFrameRate = info_.temporal ? info_.default_key_frame_rate : 1;
        if (pDefaultPFramesPerKey)
            *pDefaultPFramesPerKey = -1;
        // A lossless row has no quality to set, so -1 is reported in place of the table's 0, and
        // the capabilities below leave the quality bit out.
        if (pDefaultQuality)
            *pDefaultQuality = info_.lossless ? -1.0 : info_.default_quality;
        if (pCapabilities)
            *pCapabilities = (info_.lossless ? 0 : CompressionCaps_CanQuality) |
                             (info_.temporal ? CompressionCaps_CanKeyFrame : 0);
        return S_OK;
    }
    STDMETHODIMP OverrideKeyFrame(long) override { return E_NOTIMPL; }
    STDMETHODIMP OverrideFrameSize(long, long) override { return E_NOTIMPL; }

    // IAMVfwCompressDialogs: a configuration dialog (no About box); the state is the settings
    // record.
    STDMETHODIMP ShowDialog(int iDialog, HWND hwnd) override {
        switch (iDialog) {
        case VfwCompressDialog_QueryConfig:
            return S_OK;
        case VfwCompressDialog_QueryAbout:
            return S_FALSE;
        case VfwCompressDialog_Config:
            return configure(hwnd);
        default:
            return E_NOTIMPL;
        }
    }
    STDMETHODIMP GetState(LPVOID pState, int* pcbState) override {
        if (!pcbState)
            return E_POINTER;
        CAutoLock lock(&m_csFilter);
        // A null buffer asks for the size alone. Otherwise *pcbState holds the room on entry and
        // the bytes used on return.
        if (pState) {
            if (*pcbState < int(sizeof(Settings)))
                return E_INVALIDARG;
            std::memcpy(pState, &settings_, sizeof settings_);
        }
        *pcbState = int(sizeof(Settings));
        return S_OK;
    }
    STDMETHODIMP SetState(LPVOID pState, int cbState) override {
        if (!pState)
            return E_POINTER;
        Settings s;
        if (cbState != int(sizeof s))
            return E_INVALIDARG;
        std::memcpy(&s, pState, sizeof s);
        // Outside bytes are checked before they replace the settings. Negative values are refused
        // here, unlike in the put methods, where they mean the default. The negated range also
        // refuses a NaN quality, for which both comparisons are false.
        if (s.key_frame_rate < 0 || !(s.quality >= 0.0 && s.quality <= 1.0))
            return E_INVALIDARG;
        CAutoLock lock(&m_csFilter);
        settings_ = s;
        return S_OK;
    }
    STDMETHODIMP SendDriverMessage(int, long, long) override { return E_NOTIMPL; }

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override {
        if (!pPages)
            return E_POINTER;
        // The caller frees the array with CoTaskMemFree, so it has to come from the COM task
        // allocator.
        pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
        if (!pPages->pElems)
            return E_OUTOFMEMORY;
        pPages->cElems = 1;
        pPages->pElems[0] = CLSID_VelmCompressorSettingsPage;
        return S_OK;
    }

protected:
    CTransformOutputPin* NewOutputPin(HRESULT* phr) override {
        return new VideoOutputPin(this, phr);
    }

    CodecContextPtr open_encoder() override { return open_for(m_pInput->CurrentMediaType()); }

    size_t max_packet_size() override {
        auto raw = raw_video_of(m_pInput->CurrentMediaType());
        // Six bytes a pixel is twice a 24-bit picture, which leaves room for one that does not
        // compress, and the extra 1 MiB keeps small pictures from getting tiny buffers. 1920x1080
        // gives 12,441,600 + 1,048,576 = 13,490,176 bytes.
        return raw ? size_t(raw->width) * size_t(raw->height) * 6 + (1 << 20) : 0;
    }

    void packet_times(const AVPacket& packet, REFERENCE_TIME* start,
                      REFERENCE_TIME* stop) override {
        auto it = times_.find(packet.pts);
        if (it == times_.end()) {
            *start = *stop = 0;
            return;
        }
        *start = it->second.first;
        *stop = it->second.second;
        // Packets come back in frame order, so entries up to and including this one are done with.
        // Erasing the whole range also clears frames for which no packet came, and keeps the map
        // from growing.
        times_.erase(times_.begin(), ++it);
    }

private:
    // The quality through the dialog, which runs without the filter's lock.
    HRESULT configure(HWND parent) {
        double quality = 0;
        get_Quality(&quality);
        // The dialog edits a local copy. OK stores it through put_Quality, which takes the lock
        // itself; Cancel's S_FALSE changes nothing and is reported as S_OK.
        HRESULT hr = show_quality_dialog(parent, &quality);
        if (hr == S_OK)
            put_Quality(quality);
        return SUCCEEDED(hr) ? S_OK : hr;
    }

    static void copy_text(std::string_view text, LPWSTR out, int* bytes) {
        if (!bytes)
            return;
        // Sizes are in bytes and include the terminator: "abc" needs 8. Text is written only if it
        // fits whole, while the needed size is reported either way, so a caller can ask for it
        // first with a null buffer.
        const int need = int((text.size() + 1) * sizeof(WCHAR));
        if (out && *bytes >= need) {
            for (size_t i = 0; i < text.size(); ++i)
                out[i] = WCHAR(text[i]);
            out[text.size()] = 0;
        }
        *bytes = need;
    }

    REFERENCE_TIME frame_time() const {
        // The fallback of 400,000 units of 100 ns is 40 ms, or 25 frames a second. open_for uses
        // the same value for the time base; the two must agree, or frame numbers and encoder time
        // drift apart.
        return input_ && input_->frame_time > 0 ? input_->frame_time : 400'000;
    }

    // The frame's number from its start time; samples without times count on.
    int64_t pts_of(IMediaSample* sample) {
        REFERENCE_TIME start = 0, stop = 0;
        int64_t pts = next_pts_;
        // At 400,000 a frame, a start of 1,210,000 is 3.025 and becomes 3, so small jitter
        // disappears. The maximum keeps the numbers strictly rising, as encoders need: a second
        // sample that also rounds to 3 becomes 4. A gap in the times stays a gap in the numbers.
        if (SUCCEEDED(sample->GetTime(&start, &stop)))
            pts = std::max<int64_t>(next_pts_, std::llround(double(start) / double(frame_time())));
        else {
            // The times follow from the number: at 400,000 a frame, number 5 starts at 2,000,000.
            start = pts * frame_time();
            stop = start + frame_time();
        }
        next_pts_ = pts + 1;
        // The sample's own times are kept, not the rounded ones, so a packet leaves with exactly
        // the times its picture arrived with.
        times_[pts] = {start, stop};
        return pts;
    }

    CodecContextPtr open_for(const AM_MEDIA_TYPE& input) {
        auto raw = raw_video_of(input);
        if (!raw)
            return {};
        CodecContextPtr c(avcodec_alloc_context3(codec()));
        if (!c)
            return {};
        Settings s;
        {
            // Both values are copied under one lock, so they belong to the same moment even if
            // another thread is changing them.
            CAutoLock lock(&m_csFilter);
            s = settings_;
        }
        c->width = raw->width;
        c->height = raw->height;
        c->pix_fmt = choose_format(codec(), info_.lossless, raw->format);
        const REFERENCE_TIME ft = raw->frame_time > 0 ? raw->frame_time : 400'000;
        // One tick is one frame, which lets frame numbers serve as pts: 400,000 / 10,000,000
        // becomes 1/25, and 333,333 is approximated as 1/30. MPEG-4 Part 2 allows no denominator
        // above 65535, hence the limit.
        av_reduce(&c->time_base.num, &c->time_base.den, ft, 10'000'000, 65535);
        c->framerate = av_inv_q(c->time_base);
        // Without B-frames, packets leave in the order the frames went in. packet_times relies on
        // this when it erases earlier entries.
        c->max_b_frames = 0;
        c->gop_size = info_.temporal ? int(std::max<long>(s.key_frame_rate, 1)) : 1;
        // Headers go into the extradata and not into the stream, so make_output_type can put them
        // into the format block.
        if (info_.temporal)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (!info_.lossless) {
            if (std::string_view(info_.encoder) == "libx264") {
                // Quality 1 maps to crf 0 and quality 0 to 51; the default of 0.55 gives 22.95.
                av_opt_set_double(c->priv_data, "crf", 51.0 * (1.0 - s.quality), 0);
            } else {
                c->flags |= AV_CODEC_FLAG_QSCALE;
                // Quality 1 is quantiser 1 and quality 0 is 31; 0.85 gives 5.5, scaled to FFmpeg's
                // lambda units. Receive copies the result into each frame.
                c->global_quality = int(FF_QP2LAMBDA * (1.0 + 30.0 * (1.0 - s.quality)));
            }
        }
        if (avcodec_open2(c.get(), codec(), nullptr) < 0)
            return {};
        return c;
    }

    // VIDEOINFOHEADER with the encoder's FOURCC and its extradata after the bitmap header.
    HRESULT make_output_type(const AM_MEDIA_TYPE& input) {
        output_type_.ResetFormatBuffer(); // a compressor connected before holds a format
        // From here to the assignment at the end the type is invalid. After an early return
        // GetMediaType therefore offers nothing and CheckTransform accepts nothing.
        output_type_.InitMediaType();
        // Opened just to read its pixel format, extradata and bit count, and closed on return. It
        // also shows at connection time whether the encoder opens with this input at all.
        CodecContextPtr probe = open_for(input);
        auto raw = raw_video_of(input);
        if (!probe || !raw)
            return VFW_E_TYPE_NOT_ACCEPTED;
        const DWORD fourcc = video_fourcc(info_.encoder, probe->pix_fmt);
        const ULONG extra = ULONG(std::max(probe->extradata_size, 0));
        CMediaType mt(&MEDIATYPE_Video);
        const GUID subtype = fourcc_subtype(fourcc);
        mt.SetSubtype(&subtype);
        mt.SetFormatType(&FORMAT_VideoInfo);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(
            mt.AllocFormatBuffer(ULONG(sizeof(VIDEOINFOHEADER)) + extra));
        if (!vih)
            return E_OUTOFMEMORY;
        BITMAPINFOHEADER& bih = vih->bmiHeader;
        // The size covers the extradata too, which tells a decoder how much follows the header: 30
        // bytes of it make 40 + 30 = 70.
        bih.biSize = sizeof bih + extra;
        bih.biWidth = raw->width;
        bih.biHeight = raw->height;
        bih.biPlanes = 1;
        // Decoders of formats without headers (HuffYUV) read the layout from the bit count.
        bih.biBitCount = WORD(probe->bits_per_coded_sample > 0  ? probe->bits_per_coded_sample
                              : raw->format == AV_PIX_FMT_GRAY8 ? 8
                                                                : 24);
        bih.biCompression = fourcc;
        bih.biSizeImage = DWORD(raw->width) * DWORD(raw->height) * 3;
        if (extra)
            std::memcpy(&bih + 1, probe->extradata, extra);
        vih->AvgTimePerFrame = raw->frame_time;
        vih->rcSource = vih->rcTarget = RECT{0, 0, raw->width, raw->height};
        mt.SetVariableSize();
        mt.SetTemporalCompression(info_.temporal);
        output_type_ = mt;
        return S_OK;
    }

    // Refers to the catalogue's row and does not copy it, so the row must outlive the filter.
    const VideoCodecInfo& info_;
    Settings settings_; // under m_csFilter
    CMediaType output_type_;
    std::optional<RawVideo> input_;
    PictureConverter converter_;
    FramePtr frame_;
    std::map<int64_t, std::pair<REFERENCE_TIME, REFERENCE_TIME>> times_;
    int64_t next_pts_ = 0;

    friend class VideoOutputPin;
};

VideoOutputPin::VideoOutputPin(VideoCompressor* filter, HRESULT* phr)
    : CTransformOutputPin(u"Compressor output pin", filter, phr, u"Output") {}

STDMETHODIMP VideoOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // The pin answers with the filter's own interface, so settings made through either reach the
    // same record. The downcast holds because the pin's constructor takes a VideoCompressor.
    if (riid == IID_IAMVideoCompression)
        return GetInterface(
            static_cast<IAMVideoCompression*>(static_cast<VideoCompressor*>(m_pTransformFilter)),
            ppv);
    return CTransformOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

} // namespace

DWORD video_fourcc(const char* encoder, AVPixelFormat format) {
    const std::string_view name(encoder);
    if (name == "mjpeg")
        return MAKEFOURCC('M', 'J', 'P', 'G');
    if (name == "ffv1")
        return MAKEFOURCC('F', 'F', 'V', '1');
    if (name == "huffyuv")
        return MAKEFOURCC('H', 'F', 'Y', 'U');
    if (name == "mpeg4")
        return MAKEFOURCC('F', 'M', 'P', '4');
    if (name == "libx264")
        return MAKEFOURCC('H', '2', '6', '4');
    if (name == "utvideo") {
        // Ut Video has a code for each pixel format, so the format must be the one the encoder was
        // opened with and not the input's. Planar 4:2:2 takes the default branch.
        switch (format) {
        case AV_PIX_FMT_GBRP:
            return MAKEFOURCC('U', 'L', 'R', 'G');
        case AV_PIX_FMT_GBRAP:
            return MAKEFOURCC('U', 'L', 'R', 'A');
        case AV_PIX_FMT_YUV420P:
            return MAKEFOURCC('U', 'L', 'Y', '0');
        case AV_PIX_FMT_YUV444P:
            return MAKEFOURCC('U', 'L', 'Y', '4');
        default:
            return MAKEFOURCC('U', 'L', 'Y', '2');
        }
    }
    // An encoder with no branch above gets 0, which would end up in both the subtype and
    // biCompression, so a new table row needs its code added here.
    return 0;
}

IBaseFilter* make_video_compressor(const VideoCodecInfo& info) {
    const AVCodec* codec = avcodec_find_encoder_by_name(info.encoder);
    if (!codec)
        return nullptr;
    auto* filter = new VideoCompressor(info, codec);
    // A new filter counts zero references. This adds the one the caller owns and has to release.
    filter->NonDelegatingAddRef();
    return filter;
}

} // namespace velm::dshow
