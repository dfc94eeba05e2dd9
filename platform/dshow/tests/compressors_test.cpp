// The built-in compressors: their listing, and frames and audio that libavcodec decodes back.
#include "media_filters.h"
#include "velm/com/property_frame.h"

#include <olectl.h>
#include <oleauto.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using velm::com::ComPtr;

CFactoryTemplate g_Templates[] = {{u"unused", &GUID_NULL, nullptr, nullptr, nullptr}};
int g_cTemplates = 0;

namespace {

const std::vector<std::u16string> kVideoNames = {u"MJPEG",    u"FFV1",          u"HuffYUV",
                                                 u"Ut Video", u"MPEG-4 Part 2", u"H.264"};
const std::vector<std::u16string> kAudioNames = {u"PCM",          u"CCITT A-Law", u"CCITT u-Law",
                                                 u"IMA ADPCM",    u"MS ADPCM",    u"MPEG Layer-2",
                                                 u"MPEG Layer-3", u"AC-3"};

// A compressor's name as a test name: its letters and digits.
std::string test_name(const std::u16string& name) {
    std::string out;
    for (char16_t c : name)
        if (c < 0x80 && std::isalnum(int(c)))
            out.push_back(char(c));
    return out;
}

std::vector<std::pair<std::u16string, ComPtr<IMoniker>>> devices(REFCLSID category) {
    std::vector<std::pair<std::u16string, ComPtr<IMoniker>>> out;
    ComPtr<ICreateDevEnum> enumerator;
    CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                     enumerator.put_void());
    ComPtr<IEnumMoniker> monikers;
    if (enumerator->CreateClassEnumerator(category, monikers.put(), 0) != S_OK)
        return out;
    for (IMoniker* m = nullptr; monikers->Next(1, &m, nullptr) == S_OK;) {
        ComPtr<IMoniker> held(m);
        ComPtr<IPropertyBag> bag;
        m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.put_void());
        VARIANT name;
        VariantInit(&name);
        if (bag && SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)))
            out.emplace_back(name.bstrVal, held);
        VariantClear(&name);
    }
    return out;
}

ComPtr<IBaseFilter> bind(REFCLSID category, const std::u16string& name) {
    ComPtr<IBaseFilter> filter;
    for (auto& [n, moniker] : devices(category))
        if (n == name)
            moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.put_void());
    return filter;
}

ComPtr<IPin> pin(IBaseFilter* filter, LPCWSTR id) {
    ComPtr<IPin> p;
    filter->FindPin(id, p.put());
    return p;
}

struct Decoded {
    std::vector<std::vector<uint8_t>> pictures; // in the compared format
    std::vector<float> samples;                 // channel 0, as float
    int rate = 0;
    int channels = 0;
};

using CodecPtr = std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)>;
CodecPtr open_decoder(AVCodecID id) {
    const AVCodec* codec = avcodec_find_decoder(id);
    return CodecPtr(codec ? avcodec_alloc_context3(codec) : nullptr,
                    [](AVCodecContext* c) { avcodec_free_context(&c); });
}

void set_extradata(AVCodecContext* c, const BYTE* data, size_t size) {
    if (!size)
        return;
    c->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(c->extradata, data, size);
    c->extradata_size = int(size);
}

// Sends each sample's bytes as a packet, then drains; on_frame sees every frame.
template <class F>
void decode(AVCodecContext* c, const std::vector<Received>& samples, F on_frame) {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(c, frame) == 0)
            on_frame(frame);
    };
    for (const Received& r : samples) {
        av_new_packet(packet, int(r.data.size()));
        std::memcpy(packet->data, r.data.data(), r.data.size());
        EXPECT_EQ(avcodec_send_packet(c, packet), 0);
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(c, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
}

// ---- video -------------------------------------------------------------------------------

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 5;
constexpr REFERENCE_TIME kFrameTime = 400'000;

struct InputType {
    const char* label;
    const GUID* subtype;
    WORD bits;
    DWORD compression;
    AVPixelFormat format;  // of the bytes pushed
    AVPixelFormat compare; // both sides are turned into this before comparing
};

const InputType kInputs[] = {
    {"RGB24", &MEDIASUBTYPE_RGB24, 24, BI_RGB, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGR24},
    {"RGB32", &MEDIASUBTYPE_RGB32, 32, BI_RGB, AV_PIX_FMT_BGR0, AV_PIX_FMT_BGR24},
    {"YUY2", &MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), AV_PIX_FMT_YUYV422,
     AV_PIX_FMT_YUYV422},
    {"UYVY", &MEDIASUBTYPE_UYVY, 16, MAKEFOURCC('U', 'Y', 'V', 'Y'), AV_PIX_FMT_UYVY422,
     AV_PIX_FMT_YUYV422},
    {"RGB8", &MEDIASUBTYPE_RGB8, 8, BI_RGB, AV_PIX_FMT_GRAY8, AV_PIX_FMT_GRAY8},
};

void PrintTo(const InputType& in, std::ostream* os) {
    *os << in.label;
}

CMediaType raw_type(const InputType& in) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(in.subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    const bool palette = in.bits == 8;
    auto* vi = reinterpret_cast<VIDEOINFO*>(
        mt.AllocFormatBuffer(palette ? sizeof(VIDEOINFO) : sizeof(VIDEOINFOHEADER)));
    vi->AvgTimePerFrame = kFrameTime;
    vi->bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, in.bits, in.compression, 0, 0, 0,
                     palette ? 256u : 0u,      0};
    vi->bmiHeader.biSizeImage = GetBitmapSize(&vi->bmiHeader);
    for (int i = 0; palette && i < 256; ++i)
        vi->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    mt.SetSampleSize(vi->bmiHeader.biSizeImage);
    return mt;
}

int stride_of(const InputType& in) {
    return int(WIDTHBYTES(DWORD(kWidth) * in.bits));
}

// A smooth picture that moves with the frame number, top row first.
std::vector<uint8_t> picture(const InputType& in, int frame) {
    const int stride = stride_of(in);
    std::vector<uint8_t> top_down(size_t(stride) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* row = &top_down[size_t(y) * size_t(stride)];
            const int a = (x * 3 + y * 2 + frame * 7) % 200 + 20;
            switch (in.bits) {
            case 8:
                row[x] = uint8_t(a);
                break;
            case 16: { // Y for each pixel, U and V shared by a pair
                const bool yuyv = in.format == AV_PIX_FMT_YUYV422;
                row[x * 2 + (yuyv ? 0 : 1)] = uint8_t(a);
                row[x * 2 + (yuyv ? 1 : 0)] = uint8_t(x % 2 ? 140 - y : 100 + y);
                break;
            }
            default: {
                const int bytes = in.bits / 8;
                row[x * bytes] = uint8_t(a);
                row[x * bytes + 1] = uint8_t(200 - a / 2);
                row[x * bytes + 2] = uint8_t(60 + y);
                break;
            }
            }
        }
    return top_down;
}

// The bytes a source sends: RGB rows bottom-up.
std::vector<uint8_t> as_pushed(const InputType& in, const std::vector<uint8_t>& top_down) {
    if (in.bits == 16)
        return top_down;
    const size_t stride = size_t(stride_of(in));
    std::vector<uint8_t> out(top_down.size());
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(&out[(kHeight - 1 - y) * stride], &top_down[size_t(y) * stride], stride);
    return out;
}

std::vector<uint8_t> convert(const uint8_t* const data[4], const int linesize[4],
                             AVPixelFormat from, AVPixelFormat to) {
    std::vector<uint8_t> out(size_t(av_image_get_buffer_size(to, kWidth, kHeight, 1)));
    uint8_t* dst[4];
    int dst_linesize[4];
    av_image_fill_arrays(dst, dst_linesize, out.data(), to, kWidth, kHeight, 1);
    SwsContext* sws =
        sws_getContext(kWidth, kHeight, from, kWidth, kHeight, to,
                       SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    sws_scale(sws, data, linesize, 0, kHeight, dst, dst_linesize);
    sws_freeContext(sws);
    return out;
}

AVCodecID video_codec_of(DWORD fourcc) {
    static const std::map<DWORD, AVCodecID> ids = {
        {MAKEFOURCC('M', 'J', 'P', 'G'), AV_CODEC_ID_MJPEG},
        {MAKEFOURCC('F', 'F', 'V', '1'), AV_CODEC_ID_FFV1},
        {MAKEFOURCC('H', 'F', 'Y', 'U'), AV_CODEC_ID_HUFFYUV},
        {MAKEFOURCC('U', 'L', 'R', 'G'), AV_CODEC_ID_UTVIDEO},
        {MAKEFOURCC('U', 'L', 'Y', '2'), AV_CODEC_ID_UTVIDEO},
        {MAKEFOURCC('F', 'M', 'P', '4'), AV_CODEC_ID_MPEG4},
        {MAKEFOURCC('H', '2', '6', '4'), AV_CODEC_ID_H264},
    };
    auto it = ids.find(fourcc);
    return it == ids.end() ? AV_CODEC_ID_NONE : it->second;
}

bool lossless(const std::u16string& name) {
    return name == u"FFV1" || name == u"HuffYUV" || name == u"Ut Video";
}

class Compressors : public MediaGraph {
protected:
    // source -> compressor -> sink, connected (through the converter when needed).
    ComPtr<IBaseFilter> build(REFCLSID category, const std::u16string& name,
                              std::vector<CMediaType> types) {
        source_ = add<PushSource>(u"Source");
        source_->pin.types = std::move(types);
        source_->pin.buffer_size = 1 << 20;
        sink_ = add<RecordingSink>(u"Sink");
        ComPtr<IBaseFilter> compressor = bind(category, name);
        EXPECT_TRUE(compressor);
        if (!compressor)
            return compressor;
        add(compressor.get(), name.c_str());
        EXPECT_EQ(graph_->Connect(&source_->pin, pin(compressor.get(), u"Input").get()), S_OK);
        EXPECT_EQ(graph_->Connect(pin(compressor.get(), u"Output").get(), &sink_->pin), S_OK);
        return compressor;
    }

    PushSource* source_ = nullptr;
    RecordingSink* sink_ = nullptr;
};

TEST_F(Compressors, EnumeratorListsTheBuiltInCompressorsAndEachBindsAFreshFilter) {
    for (auto [category, names] : {std::pair{&CLSID_VideoCompressorCategory, kVideoNames},
                                   std::pair{&CLSID_AudioCompressorCategory, kAudioNames}}) {
        auto listed = devices(*category);
        std::vector<std::u16string> got;
        for (auto& [name, moniker] : listed) {
            got.push_back(name);
            ComPtr<IBaseFilter> a, b;
            ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, a.put_void()), S_OK);
            ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, b.put_void()), S_OK);
            EXPECT_NE(a.get(), b.get());
        }
        EXPECT_EQ(got, names);
    }
}

using VideoCase = std::tuple<std::u16string, InputType>;
class VideoRoundTrip : public Compressors, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoRoundTrip, FramesDecodeBackWithTheirTimes) {
    const auto& [name, input] = GetParam();
    ComPtr<IBaseFilter> compressor = build(CLSID_VideoCompressorCategory, name, {raw_type(input)});
    ASSERT_TRUE(sink_->pin.IsConnected());
    const bool direct = members().size() == 3; // no colour converter in between
    ASSERT_EQ(control_->Run(), S_OK);
    std::vector<std::vector<uint8_t>> sent;
    for (int f = 0; f < kFrames; ++f) {
        sent.push_back(picture(input, f));
        const auto bytes = as_pushed(input, sent.back());
        ASSERT_EQ(
            source_->pin.push(bytes.data(), bytes.size(), f * kFrameTime, (f + 1) * kFrameTime),
            S_OK);
    }
    ASSERT_EQ(source_->pin.DeliverEndOfStream(), S_OK);
    EXPECT_EQ(sink_->pin.end_of_stream, 1);
    const auto& samples = sink_->pin.samples;
    ASSERT_EQ(samples.size(), size_t(kFrames)) << "the encoder is drained at the end";
    for (int f = 0; f < kFrames; ++f) {
        EXPECT_EQ(samples[size_t(f)].start, f * kFrameTime);
        EXPECT_EQ(samples[size_t(f)].stop, (f + 1) * kFrameTime);
    }
    EXPECT_TRUE(samples[0].sync);

    const CMediaType& out = static_cast<CBasePin*>(sink_->GetPin(0))->CurrentMediaType();
    ASSERT_EQ(*out.FormatType(), FORMAT_VideoInfo);
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(out.Format());
    EXPECT_EQ(out.subtype.Data1, vih->bmiHeader.biCompression);
    EXPECT_EQ(vih->AvgTimePerFrame, kFrameTime);
    auto decoder = open_decoder(video_codec_of(vih->bmiHeader.biCompression));
    ASSERT_TRUE(decoder);
    decoder->codec_tag = vih->bmiHeader.biCompression;
    decoder->width = vih->bmiHeader.biWidth;
    decoder->height = vih->bmiHeader.biHeight;
    decoder->bits_per_coded_sample = vih->bmiHeader.biBitCount;
    set_extradata(decoder.get(), out.Format() + sizeof(VIDEOINFOHEADER),
                  out.FormatLength() - sizeof(VIDEOINFOHEADER));
    ASSERT_EQ(avcodec_open2(decoder.get(), decoder->codec, nullptr), 0);
    std::vector<std::vector<uint8_t>> got;
    decode(decoder.get(), samples, [&](AVFrame* frame) {
        got.push_back(
            convert(frame->data, frame->linesize, AVPixelFormat(frame->format), input.compare));
    });
    ASSERT_EQ(got.size(), size_t(kFrames));
    for (int f = 0; f < kFrames; ++f) {
        uint8_t* data[4];
        int linesize[4];
        av_image_fill_arrays(data, linesize, sent[size_t(f)].data(), input.format, kWidth, kHeight,
                             1);
        linesize[0] = stride_of(input);
        const auto want = convert(data, linesize, input.format, input.compare);
        if (lossless(name) && direct) {
            EXPECT_EQ(got[size_t(f)], want) << "frame " << f << " is not bit-exact";
            continue;
        }
        double diff = 0;
        for (size_t i = 0; i < want.size(); ++i)
            diff += std::abs(int(want[i]) - int(got[size_t(f)][i]));
        EXPECT_LT(diff / double(want.size()), 12.0) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(EachInput, VideoRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kVideoNames),
                                            ::testing::ValuesIn(kInputs)),
                         [](const ::testing::TestParamInfo<VideoCase>& info) {
                             return test_name(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).label;
                         });

TEST_F(Compressors, KeyFrameRateAndQualityShapeTheStream) {
    auto run = [&](const std::u16string& name, auto configure) {
        ComPtr<IBaseFilter> f = build(CLSID_VideoCompressorCategory, name, {raw_type(kInputs[0])});
        ComPtr<IAMVideoCompression> compression;
        pin(f.get(), u"Output").query(IID_IAMVideoCompression, &compression);
        configure(compression.get());
        control_->Run();
        for (int i = 0; i < kFrames; ++i) {
            const auto bytes = as_pushed(kInputs[0], picture(kInputs[0], i));
            source_->pin.push(bytes.data(), bytes.size(), i * kFrameTime, (i + 1) * kFrameTime);
        }
        source_->pin.DeliverEndOfStream();
        auto samples = sink_->pin.samples;
        TearDown();
        SetUp();
        return samples;
    };
    auto mpeg4 = run(u"MPEG-4 Part 2",
                     [](IAMVideoCompression* c) { ASSERT_EQ(c->put_KeyFrameRate(2), S_OK); });
    ASSERT_EQ(mpeg4.size(), size_t(kFrames));
    for (int i = 0; i < kFrames; ++i)
        EXPECT_EQ(mpeg4[size_t(i)].sync, i % 2 == 0) << "frame " << i;

    size_t sizes[2] = {};
    for (int q = 0; q < 2; ++q) {
        auto mjpeg = run(u"MJPEG", [q](IAMVideoCompression* c) {
            ASSERT_EQ(c->put_Quality(q ? 1.0 : 0.0), S_OK);
            EXPECT_EQ(c->put_Quality(1.5), E_INVALIDARG);
        });
        for (auto& s : mjpeg)
            sizes[q] += s.data.size();
    }
    EXPECT_GT(sizes[1], sizes[0] * 2) << "a higher quality gives larger frames";
}

TEST_F(Compressors, ConfigurationDialogsAndSettingsPage) {
    ComPtr<IBaseFilter> mjpeg = bind(CLSID_VideoCompressorCategory, u"MJPEG");
    ComPtr<IAMVfwCompressDialogs> dialogs;
    ASSERT_EQ(mjpeg.query(IID_IAMVfwCompressDialogs, &dialogs), S_OK);
    EXPECT_EQ(dialogs->ShowDialog(VfwCompressDialog_QueryConfig, nullptr), S_OK);
    EXPECT_EQ(dialogs->ShowDialog(VfwCompressDialog_QueryAbout, nullptr), S_FALSE);
    ComPtr<IAMVideoCompression> compression;
    mjpeg.query(IID_IAMVideoCompression, &compression);
    compression->put_Quality(0.25);
    int size = 0;
    ASSERT_EQ(dialogs->GetState(nullptr, &size), S_OK);
    std::vector<BYTE> state(size_t(size), 0);
    ASSERT_EQ(dialogs->GetState(state.data(), &size), S_OK);
    EXPECT_EQ(dialogs->SetState(state.data(), size - 1), E_INVALIDARG);

    ComPtr<IBaseFilter> other = bind(CLSID_VideoCompressorCategory, u"MJPEG");
    ComPtr<IAMVfwCompressDialogs> other_dialogs;
    other.query(IID_IAMVfwCompressDialogs, &other_dialogs);
    ASSERT_EQ(other_dialogs->SetState(state.data(), size), S_OK);
    other.query(IID_IAMVideoCompression, &compression);
    double quality = 0;
    compression->get_Quality(&quality);
    EXPECT_EQ(quality, 0.25);
    ComPtr<ISpecifyPropertyPages> none;
    EXPECT_EQ(mjpeg.query(IID_ISpecifyPropertyPages, &none), E_NOINTERFACE);

    // H.264 names its settings page, which the runtime creates by class id.
    ComPtr<IBaseFilter> h264 = bind(CLSID_VideoCompressorCategory, u"H.264");
    ComPtr<ISpecifyPropertyPages> specify;
    ASSERT_EQ(h264.query(IID_ISpecifyPropertyPages, &specify), S_OK);
    EXPECT_EQ(h264.query(IID_IAMVfwCompressDialogs, &dialogs), E_NOINTERFACE);
    CAUUID pages{};
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 1u);
    std::u16string title;
    HRESULT activated = E_FAIL;
    velm::com::set_property_frame_host([&](velm::com::PropertyFrame& frame) {
        title = frame.page_info(0).pszTitle;
        activated = frame.activate(0, nullptr, RECT{});
    });
    IUnknown* object = h264.get();
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 30, 30, u"Video compressor properties", 1, &object,
                                     pages.cElems, pages.pElems, 0, 0, nullptr),
              S_OK);
    velm::com::set_property_frame_host({});
    CoTaskMemFree(pages.pElems);
    EXPECT_EQ(title, u"Compressor Settings");
    EXPECT_EQ(activated, S_OK);
}

// ---- audio -------------------------------------------------------------------------------

constexpr int kRate = 48000;

CMediaType pcm_type(int bits) {
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX wf{WAVE_FORMAT_PCM, 2,          kRate, DWORD(kRate * bits / 4),
                    WORD(bits / 4),  WORD(bits), 0};
    if (bits == 16) {
        mt.SetFormat(reinterpret_cast<BYTE*>(&wf), sizeof wf);
    } else {
        WAVEFORMATEXTENSIBLE ext{};
        ext.Format = wf;
        ext.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        ext.Format.cbSize = sizeof ext - sizeof wf;
        ext.Samples.wValidBitsPerSample = WORD(bits);
        ext.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        ext.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        mt.SetFormat(reinterpret_cast<BYTE*>(&ext), sizeof ext);
    }
    mt.SetSampleSize(wf.nBlockAlign);
    return mt;
}

// A 1 kHz tone at half scale, stereo, count samples of bits each.
std::vector<uint8_t> tone(int bits, int count) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        const double v = 0.5 * std::sin(2 * M_PI * 1000.0 * i / kRate);
        const int32_t s = int32_t(std::lround(v * (bits == 16 ? 32767 : 8388607)));
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < bits / 8; ++b)
                out.push_back(uint8_t(uint32_t(s) >> (8 * b)));
    }
    return out;
}

AVCodecID audio_codec_of(WORD tag) {
    switch (tag) {
    case WAVE_FORMAT_PCM:
        return AV_CODEC_ID_PCM_S16LE;
    case WAVE_FORMAT_ALAW:
        return AV_CODEC_ID_PCM_ALAW;
    case WAVE_FORMAT_MULAW:
        return AV_CODEC_ID_PCM_MULAW;
    case WAVE_FORMAT_IMA_ADPCM:
        return AV_CODEC_ID_ADPCM_IMA_WAV;
    case WAVE_FORMAT_ADPCM:
        return AV_CODEC_ID_ADPCM_MS;
    case WAVE_FORMAT_MPEG:
        return AV_CODEC_ID_MP2;
    case WAVE_FORMAT_MPEGLAYER3:
        return AV_CODEC_ID_MP3;
    case 0x2000:
        return AV_CODEC_ID_AC3;
    default:
        return AV_CODEC_ID_NONE;
    }
}

Decoded decode_audio(const CMediaType& mt, const std::vector<Received>& samples) {
    Decoded d;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
    auto decoder = open_decoder(audio_codec_of(wf->wFormatTag));
    if (!decoder)
        return d;
    decoder->sample_rate = int(wf->nSamplesPerSec);
    av_channel_layout_default(&decoder->ch_layout, wf->nChannels);
    decoder->block_align = wf->nBlockAlign;
    decoder->bits_per_coded_sample = wf->wBitsPerSample;
    set_extradata(decoder.get(), mt.Format() + sizeof(WAVEFORMATEX), wf->cbSize);
    if (avcodec_open2(decoder.get(), decoder->codec, nullptr) < 0)
        return d;
    d.rate = decoder->sample_rate;
    d.channels = decoder->ch_layout.nb_channels;
    decode(decoder.get(), samples, [&](AVFrame* frame) {
        for (int i = 0; i < frame->nb_samples; ++i) {
            const auto fmt = AVSampleFormat(frame->format);
            const bool planar = av_sample_fmt_is_planar(fmt);
            const int index = planar ? i : i * frame->ch_layout.nb_channels;
            const uint8_t* p = frame->extended_data[0];
            switch (av_get_packed_sample_fmt(fmt)) {
            case AV_SAMPLE_FMT_S16:
                d.samples.push_back(reinterpret_cast<const int16_t*>(p)[index] / 32768.0f);
                break;
            case AV_SAMPLE_FMT_S32:
                d.samples.push_back(
                    float(reinterpret_cast<const int32_t*>(p)[index] / 2147483648.0));
                break;
            case AV_SAMPLE_FMT_FLT:
                d.samples.push_back(reinterpret_cast<const float*>(p)[index]);
                break;
            default:
                ADD_FAILURE() << "sample format " << frame->format;
                return;
            }
        }
    });
    return d;
}

double rms(const std::vector<float>& v) {
    double sum = 0;
    for (float s : v)
        sum += double(s) * s;
    return v.empty() ? 0 : std::sqrt(sum / double(v.size()));
}

using AudioCase = std::tuple<std::u16string, int>;
class AudioRoundTrip : public Compressors, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(AudioRoundTrip, OneSecondDecodesBackAsTheTone) {
    const auto& [name, bits] = GetParam();
    build(CLSID_AudioCompressorCategory, name, {pcm_type(bits)});
    ASSERT_TRUE(sink_->pin.IsConnected());
    ASSERT_EQ(control_->Run(), S_OK);
    const int block = 1920; // 40 ms
    const auto pcm = tone(bits, kRate);
    const size_t bytes_per_block = size_t(block) * 2 * size_t(bits / 8);
    for (int i = 0; i < kRate / block; ++i)
        ASSERT_EQ(source_->pin.push(&pcm[size_t(i) * bytes_per_block], bytes_per_block,
                                    REFERENCE_TIME(i) * 400'000, REFERENCE_TIME(i + 1) * 400'000),
                  S_OK);
    ASSERT_EQ(source_->pin.DeliverEndOfStream(), S_OK);
    const auto& samples = sink_->pin.samples;
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples[0].start, 0);
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_GE(samples[i].start, samples[i - 1].start);

    const CMediaType& out = static_cast<CBasePin*>(sink_->GetPin(0))->CurrentMediaType();
    const Decoded d = decode_audio(out, samples);
    ASSERT_EQ(d.rate, kRate);
    ASSERT_EQ(d.channels, 2);
    EXPECT_GE(d.samples.size(), size_t(kRate));
    EXPECT_LE(d.samples.size(), size_t(kRate + 4096));
    EXPECT_NEAR(rms(d.samples), 0.5 / std::sqrt(2.0), 0.05);
    if (name == u"PCM" && bits == 16) {
        std::vector<uint8_t> all;
        for (auto& s : samples)
            all.insert(all.end(), s.data.begin(), s.data.end());
        EXPECT_EQ(all, pcm) << "16-bit PCM passes unchanged";
    }
}

INSTANTIATE_TEST_SUITE_P(EachInput, AudioRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kAudioNames),
                                            ::testing::Values(16, 24)),
                         [](const ::testing::TestParamInfo<AudioCase>& info) {
                             return test_name(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST_F(Compressors, StreamConfigListsCapabilitiesAndSetFormatReconnects) {
    ComPtr<IBaseFilter> mp2 = build(CLSID_AudioCompressorCategory, u"MPEG Layer-2", {pcm_type(16)});
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(pin(mp2.get(), u"Output").query(IID_IAMStreamConfig, &config), S_OK);
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(size, int(sizeof(AUDIO_STREAM_CONFIG_CAPS)));
    int wanted = -1;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        AUDIO_STREAM_CONFIG_CAPS caps;
        ASSERT_EQ(config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)), S_OK);
        const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
        EXPECT_EQ(mt->formattype, FORMAT_WaveFormatEx);
        EXPECT_EQ(wf->wFormatTag, WAVE_FORMAT_MPEG);
        EXPECT_EQ(caps.MinimumSampleFrequency, wf->nSamplesPerSec);
        if (wf->nSamplesPerSec == 44100 && wf->nChannels == 1 && wf->nAvgBytesPerSec == 16000)
            wanted = i;
        DeleteMediaType(mt);
    }
    ASSERT_GE(wanted, 0) << "44.1 kHz mono at 128 kbit/s is listed";
    AM_MEDIA_TYPE* mt = nullptr;
    BYTE caps[sizeof(AUDIO_STREAM_CONFIG_CAPS)];
    config->GetStreamCaps(wanted, &mt, caps);
    ASSERT_EQ(config->SetFormat(mt), S_OK);
    const CMediaType chosen(*mt);
    DeleteMediaType(mt);
    EXPECT_TRUE(static_cast<CBasePin*>(sink_->GetPin(0))->CurrentMediaType() == chosen)
        << "the connected output was connected again with the new format";
    AM_MEDIA_TYPE* current = nullptr;
    ASSERT_EQ(config->GetFormat(&current), S_OK);
    EXPECT_TRUE(CMediaType(*current) == chosen);
    reinterpret_cast<WAVEFORMATEX*>(current->pbFormat)->nSamplesPerSec = 12345;
    EXPECT_EQ(config->SetFormat(current), VFW_E_INVALIDMEDIATYPE);
    DeleteMediaType(current);

    ASSERT_EQ(control_->Run(), S_OK);
    EXPECT_EQ(config->SetFormat(const_cast<CMediaType*>(&chosen)), VFW_E_NOT_STOPPED);
    const auto pcm = tone(16, kRate / 2);
    ASSERT_EQ(source_->pin.push(pcm.data(), pcm.size(), 0, 5'000'000), S_OK);
    ASSERT_EQ(source_->pin.DeliverEndOfStream(), S_OK);
    const Decoded d = decode_audio(chosen, sink_->pin.samples);
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 1);
    EXPECT_NEAR(double(d.samples.size()), 22050.0, 2500.0);

    // The system's stream-configuration page works on the same pin.
    std::u16string title;
    HRESULT activated = E_FAIL, applied = E_FAIL;
    velm::com::set_property_frame_host([&](velm::com::PropertyFrame& frame) {
        title = frame.page_info(0).pszTitle;
        activated = frame.activate(0, nullptr, RECT{});
        applied = frame.apply();
    });
    ComPtr<IPin> output = pin(mp2.get(), u"Output");
    IUnknown* object = output.get();
    CLSID page = CLSID_StreamConfigPropertyPage;
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, u"Pin", 1, &object, 1, &page, 0, 0, nullptr),
              S_OK);
    velm::com::set_property_frame_host({});
    EXPECT_EQ(title, u"Stream Format");
    EXPECT_EQ(activated, S_OK);
    EXPECT_EQ(applied, S_OK);
}

} // namespace
