// The built-in compressors: their listing, and frames and audio that libavcodec decodes back.
#include "velm/com/property_frame.h"
#include "velm/dshow/testing/devices.h"
#include "velm/dshow/testing/graph_host.h"
#include "velm/dshow/testing/media_types.h"
#include "velm/dshow/testing/push_source.h"
#include "velm/dshow/testing/recording_sink.h"
#include "velm/testsupport/testsupport.h"

#include <olectl.h>
#include <oleauto.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

using namespace velm::dshow::testing;
using namespace velm::testsupport;

// Runs the built-in compressors in real filter graphs and checks their output with libavcodec.
// chain() connects a scripted source, one compressor and a recording sink; Chain::run() then plays
// the samples through and returns what the sink recorded. The decoder is set up from the sink's
// connection type, so the negotiated format block is tested together with the payload. Decoded
// video is compared with the pictures that were sent, decoded audio by its length and level.
// Further tests set compressor options, carry saved state between filters, choose output formats
// and open the property pages, with the graph stopped whenever a format is to change.
CFactoryTemplate g_Templates[] = {{u"unused", &GUID_NULL, nullptr, nullptr, nullptr}};
// The count stays zero although the array has an entry, since a C++ array cannot be empty.
int g_cTemplates = 0;

namespace {

// The order matters: the enumerator test compares this whole list with the listed names, so a new
// compressor must be added at its listed position. The round-trip tests also take their cases from
// here.
const std::vector<std::u16string> kVideoNames = {u"MJPEG",    u"FFV1",          u"HuffYUV",
                                                 u"Ut Video", u"MPEG-4 Part 2", u"H.264"};
const std::vector<std::u16string> kAudioNames = {u"PCM",          u"CCITT A-Law", u"CCITT u-Law",
                                                 u"IMA ADPCM",    u"MS ADPCM",    u"MPEG Layer-2",
                                                 u"MPEG Layer-3", u"AC-3"};

// A compressor's name as a test name: its letters and digits.
std::string test_name(const std::u16string& name) {
    std::string out;
    // googletest accepts only letters, digits and underscores in a parameter name, so "MPEG-4 Part
    // 2" becomes "MPEG4Part2". The range check comes first because std::isalnum is defined only
    // for unsigned char values and EOF.
    for (char16_t c : name)
        if (c < 0x80 && std::isalnum(int(c)))
            out.push_back(char(c));
    return out;
}

struct Decoded {
    std::vector<std::vector<uint8_t>> pictures; // in the compared format
    std::vector<float> samples;                 // channel 0, as float
    // The rate and the channel count stay 0 when no decoder could be found or opened, which makes
    // the callers' comparisons fail.
    int rate = 0;
    int channels = 0;
};

using CodecPtr = std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)>;
// Allocates the context without opening it, so that the caller can fill in what the container
// would supply and then call avcodec_open2. The result is null when libavcodec has no decoder for
// the id.
CodecPtr open_decoder(AVCodecID id) {
    const AVCodec* codec = avcodec_find_decoder(id);
    return CodecPtr(codec ? avcodec_alloc_context3(codec) : nullptr,
                    [](AVCodecContext* c) { avcodec_free_context(&c); });
}

void set_extradata(AVCodecContext* c, const BYTE* data, size_t size) {
    if (!size)
        return;
    // libavcodec may read past the end of the extradata, so the buffer has zeroed padding behind
    // it. It must come from the av_malloc family because the context owns it and
    // avcodec_free_context frees it.
    c->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(c->extradata, data, size);
    c->extradata_size = int(size);
}

// Sends each sample's bytes as a packet, then drains; on_frame sees every frame.
template <class F>
void decode(AVCodecContext* c, const std::vector<ReceivedSample>& samples, F on_frame) {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet can yield no frame, one or several, so this receives until the decoder reports
    // that it needs input or has finished.
    auto drain = [&] {
        while (avcodec_receive_frame(c, frame) == 0)
            on_frame(frame);
    };
    for (const ReceivedSample& r : samples) {
        // Allocates a fresh padded buffer for each sample; the unref below releases it again, so
        // the one packet can be reused through the loop.
        av_new_packet(packet, int(r.bytes.size()));
        std::memcpy(packet->data, r.bytes.data(), r.bytes.size());
        EXPECT_EQ(avcodec_send_packet(c, packet), 0);
        av_packet_unref(packet);
        // Emptying the decoder after each packet keeps it ready for the next one; with frames left
        // waiting, avcodec_send_packet could refuse input with EAGAIN.
        drain();
    }
    // A null packet marks the end of the stream and makes the decoder give up the frames it held
    // back for delay or reordering. Without it the last pictures or samples could be missing.
    avcodec_send_packet(c, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
}

// ---- video -------------------------------------------------------------------------------

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 5;
// REFERENCE_TIME counts units of 100 ns, so 400'000 is 40 ms a frame, or 25 frames a second.
constexpr REFERENCE_TIME kFrameTime = 400'000;

// Ties a DirectShow input type to the libav formats that describe the same bytes.
struct InputType {
    VideoKind kind;
    WORD bits;
    AVPixelFormat format;  // of the bytes pushed
    AVPixelFormat compare; // both sides are turned into this before comparing
};

// The compare format drops what carries no picture: RGB32 loses its padding byte, and UYVY is only
// reordered to YUYV. The first entry is also the input of the key frame and quality test.
const InputType kInputs[] = {
    {VideoKind::RGB24, 24, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGR24},
    {VideoKind::RGB32, 32, AV_PIX_FMT_BGR0, AV_PIX_FMT_BGR24},
    {VideoKind::YUY2, 16, AV_PIX_FMT_YUYV422, AV_PIX_FMT_YUYV422},
    {VideoKind::UYVY, 16, AV_PIX_FMT_UYVY422, AV_PIX_FMT_YUYV422},
    {VideoKind::RGB8, 8, AV_PIX_FMT_GRAY8, AV_PIX_FMT_GRAY8},
};

// googletest finds this overload by argument-dependent lookup and prints the kind instead of the
// raw bytes of the struct.
void PrintTo(const InputType& in, std::ostream* os) {
    *os << name_of(in.kind);
}

CMediaType raw_type(const InputType& in) {
    return video_type(in.kind, kWidth, kHeight, kFrameTime);
}

// WIDTHBYTES takes bits and rounds up to whole 32-bit words, as DIB rows require: 64 pixels of 24
// bits are 1536 bits, or 192 bytes.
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
            // Values run from 20 to 219, clear of both ends of the byte range. Each frame adds 7,
            // so pixel (0, 0) is 20 in frame 0 and 27 in frame 1, and frames in the wrong order
            // give different pictures.
            const int a = (x * 3 + y * 2 + frame * 7) % 200 + 20;
            switch (in.bits) {
            case 8:
                row[x] = uint8_t(a);
                break;
            case 16: { // Y for each pixel, U and V shared by a pair
                const bool yuyv = in.format == AV_PIX_FMT_YUYV422;
                row[x * 2 + (yuyv ? 0 : 1)] = uint8_t(a);
                // Even columns write U as 100 + y and odd ones V as 140 - y, so each pair of
                // pixels gets one of each. In YUYV the chroma byte follows its luma byte, in UYVY
                // it comes before it.
                row[x * 2 + (yuyv ? 1 : 0)] = uint8_t(x % 2 ? 140 - y : 100 + y);
                break;
            }
            default: {
                // Bytes are written in blue, green, red order. At 32 bits the fourth byte keeps
                // the zero it was created with.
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
    // The 16-bit inputs are YUV and are sent top row first, so they need no flip. The others,
    // 8-bit included, are flipped below: row 0 lands in row 47.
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
    // An alignment of 1 packs the rows without gaps, so two results can be compared byte for byte
    // whatever line sizes their sources had.
    std::vector<uint8_t> out(size_t(av_image_get_buffer_size(to, kWidth, kHeight, 1)));
    uint8_t* dst[4];
    int dst_linesize[4];
    av_image_fill_arrays(dst, dst_linesize, out.data(), to, kWidth, kHeight, 1);
    // Width and height are the same on both sides, so only the pixel format changes. The accurate
    // and bit-exact flags keep the conversion repeatable, which the bit-exact comparison of
    // lossless codecs relies on.
    SwsContext* sws =
        sws_getContext(kWidth, kHeight, from, kWidth, kHeight, to,
                       SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    sws_scale(sws, data, linesize, 0, kHeight, dst, dst_linesize);
    sws_freeContext(sws);
    return out;
}

// Maps the negotiated FourCC to a decoder. Ut Video has two codes here that share one decoder,
// which learns the actual code from codec_tag. An unknown code gives AV_CODEC_ID_NONE, and the
// test then stops at its decoder check.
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

// These names promise identical pictures only when the source feeds the compressor directly; a
// colour conversion on the way can round values.
bool lossless(const std::u16string& name) {
    return name == u"FFV1" || name == u"HuffYUV" || name == u"Ut Video";
}

// A scripted source -> the compressor -> a recording sink that keeps the bytes, connected
// (through the colour converter when needed) in a graph of their own.
struct Chain {
    // Members are destroyed in reverse order, so the references declared below are dropped before
    // the host goes.
    GraphHost host;
    ComPtr<IBaseFilter> compressor;
    // Source and sink are plain pointers for calling the test filters' own methods; the references
    // in held keep them alive.
    PushSource* source = nullptr;
    RecordingSink* sink = nullptr;
    std::vector<ComPtr<IBaseFilter>> held;

    // Runs the script to its end and stops: what the sink recorded.
    std::vector<ReceivedSample> run(const std::vector<ScriptedSample>& script) {
        // The whole script and its end are queued before the graph starts, so the run needs no
        // further input from the test thread.
        source->push(script);
        source->end();
        EXPECT_EQ(host.run(), S_OK);
        EXPECT_TRUE(sink->wait_end_of_stream());
        EXPECT_EQ(host.stop(), S_OK);
        // There must be one successful delivery for each scripted sample, so a compressor that
        // refuses or drops input is noticed even if its output looks right.
        EXPECT_EQ(source->deliveries(), std::vector<HRESULT>(script.size(), S_OK));
        EXPECT_EQ(sink->end_of_stream_count(), 1);
        return sink->samples();
    }

    // No colour converter in between.
    bool direct() {
        // A direct chain has exactly three filters: source, compressor and sink. A converter put
        // in by the connection would be a fourth.
        ComPtr<IEnumFilters> filters;
        host.graph()->EnumFilters(filters.put());
        size_t count = 0;
        // Next hands out a reference with each filter; the loop's last clause releases it once the
        // filter has been counted.
        for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK; f->Release())
            ++count;
        return count == 3;
    }
};

// 1 MiB is far above the largest sample pushed here, an RGB32 picture of 64 * 48 * 4 = 12288
// bytes.
constexpr long kBufferBytes = 1 << 20;

// Builds and connects the chain but leaves it stopped, so a caller can still configure the
// compressor. If the compressor cannot be bound it returns early with an unconnected chain, so
// check compressor before going on.
std::unique_ptr<Chain> chain(REFCLSID category, const std::u16string& name,
                             const CMediaType& input) {
    auto c = std::make_unique<Chain>();
    HRESULT hr = S_OK;
    c->source = new PushSource(input, &hr, kBufferBytes);
    c->sink = new RecordingSink(&hr);
    c->held = {ComPtr<IBaseFilter>::share(c->source), ComPtr<IBaseFilter>::share(c->sink)};
    c->sink->keep_bytes();
    c->compressor = bind_entry(category, name);
    EXPECT_TRUE(c->compressor);
    if (!c->compressor)
        return c;
    c->host.add(c->source, u"Source");
    c->host.add(c->compressor.get(), name.c_str());
    c->host.add(c->sink, u"Sink");
    // The input is connected first, so the compressor knows what it will receive by the time its
    // output type is negotiated with the sink.
    EXPECT_EQ(c->host.connect(c->source, c->compressor.get()), S_OK);
    EXPECT_EQ(c->host.connect(c->compressor.get(), c->sink), S_OK);
    return c;
}

// Callers use this after chain() has connected the compressor, so it has to find a pin that is
// already in use.
ComPtr<IPin> output_pin(IBaseFilter* filter) {
    return find_pin(filter, PINDIR_OUTPUT, false);
}

// Times of a video frame.
ScriptedSample frame_sample(std::vector<uint8_t> bytes, int f) {
    ScriptedSample s;
    s.bytes = std::move(bytes);
    // Frames abut: frame 1 runs from 400'000 to 800'000, where frame 2 starts.
    s.start = f * kFrameTime;
    s.stop = (f + 1) * kFrameTime;
    return s;
}

class Compressors : public ::testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }

    // As a fixture member this is constructed before SetUp and destroyed after TearDown, so it
    // spans the whole time COM is initialized.
    TempHome home_;
};

TEST_F(Compressors, EnumeratorListsTheBuiltInCompressorsAndEachBindsAFreshFilter) {
    for (auto [category, names] : {std::pair{&CLSID_VideoCompressorCategory, kVideoNames},
                                   std::pair{&CLSID_AudioCompressorCategory, kAudioNames}}) {
        auto listed = category_entries(*category);
        std::vector<std::u16string> got;
        for (auto& [name, moniker] : listed) {
            got.push_back(name);
            ComPtr<IBaseFilter> a, b;
            ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, a.put_void()), S_OK);
            ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, b.put_void()), S_OK);
            // Two binds of one moniker must give separate objects, because a filter carries its
            // own connections and settings and cannot serve two graphs.
            EXPECT_NE(a.get(), b.get());
        }
        // Comparing the whole vectors checks the order and catches extra or repeated names as well
        // as lost ones.
        EXPECT_EQ(got, names);
    }
}

using VideoCase = std::tuple<std::u16string, InputType>;
class VideoRoundTrip : public Compressors, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoRoundTrip, FramesDecodeBackWithTheirTimes) {
    const auto& [name, input] = GetParam();
    auto c = chain(CLSID_VideoCompressorCategory, name, raw_type(input));
    ASSERT_TRUE(c->compressor);
    const bool direct = c->direct();
    // The top-down pictures are kept for the comparison, since the decoder returns rows from the
    // top; what is pushed may be flipped.
    std::vector<std::vector<uint8_t>> sent;
    std::vector<ScriptedSample> script;
    for (int f = 0; f < kFrames; ++f) {
        sent.push_back(picture(input, f));
        script.push_back(frame_sample(as_pushed(input, sent.back()), f));
    }
    const auto samples = c->run(script);
    // One sample must come out for each one put in. An encoder that looks ahead holds frames back
    // and has to release them at end of stream.
    ASSERT_EQ(samples.size(), size_t(kFrames)) << "the encoder is drained at the end";
    for (int f = 0; f < kFrames; ++f) {
        EXPECT_EQ(samples[size_t(f)].start, f * kFrameTime);
        EXPECT_EQ(samples[size_t(f)].stop, (f + 1) * kFrameTime);
    }
    // A decoder can start only at a key frame, so the first sample must be marked as one.
    EXPECT_TRUE(samples[0].sync);

    const CMediaType out = c->sink->connection_type();
    ASSERT_EQ(*out.FormatType(), FORMAT_VideoInfo);
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(out.Format());
    // For a FourCC format the first field of the subtype GUID is the code itself, so it has to
    // agree with the bitmap header.
    EXPECT_EQ(out.subtype.Data1, vih->bmiHeader.biCompression);
    EXPECT_EQ(vih->AvgTimePerFrame, kFrameTime);
    auto decoder = open_decoder(video_codec_of(vih->bmiHeader.biCompression));
    ASSERT_TRUE(decoder);
    // These fields stand in for what a demuxer would supply. They must be set before
    // avcodec_open2, as some decoders choose their pixel layout from the tag or the bit depth.
    decoder->codec_tag = vih->bmiHeader.biCompression;
    decoder->width = vih->bmiHeader.biWidth;
    decoder->height = vih->bmiHeader.biHeight;
    decoder->bits_per_coded_sample = vih->bmiHeader.biBitCount;
    // Whatever follows the VIDEOINFOHEADER in the format block is the codec's private data. With
    // nothing there the size is 0 and set_extradata leaves the context alone.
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
        // av_image_fill_arrays assumed tightly packed rows, but picture() pads rows to 32-bit
        // words. At a width of 64 both give the same stride; a width of 63 in RGB24 would give 189
        // against 192.
        linesize[0] = stride_of(input);
        const auto want = convert(data, linesize, input.format, input.compare);
        // Only a lossless codec without a converter is held to exact bytes; a lossless one behind
        // a converter takes the tolerance below.
        if (lossless(name) && direct) {
            EXPECT_EQ(got[size_t(f)], want) << "frame " << f << " is not bit-exact";
            continue;
        }
        // The mean absolute difference per byte must stay under 12. For RGB24 that is 9216 bytes,
        // so the summed difference must be below 110'592. Flipped or misplaced pictures should
        // exceed it, while ordinary coding loss should not.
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
                             // Each compressor is paired with each input, giving 6 * 5 = 30 cases,
                             // and both parts go into the name so that it is unique.
                             return test_name(std::get<0>(info.param)) + "_" +
                                    name_of(std::get<1>(info.param).kind);
                         });

TEST_F(Compressors, KeyFrameRateAndQualityShapeTheStream) {
    auto run = [&](const std::u16string& name, auto configure) {
        auto c = chain(CLSID_VideoCompressorCategory, name, raw_type(kInputs[0]));
        ComPtr<IAMVideoCompression> compression;
        output_pin(c->compressor.get()).query(IID_IAMVideoCompression, &compression);
        // Settings are applied on the connected output pin while the graph is stopped, before any
        // sample reaches the encoder.
        configure(compression.get());
        std::vector<ScriptedSample> script;
        for (int i = 0; i < kFrames; ++i)
            script.push_back(frame_sample(as_pushed(kInputs[0], picture(kInputs[0], i)), i));
        return c->run(script);
    };
    // With a key frame rate of 2, every second frame is a key frame: of the five, frames 0, 2 and
    // 4 must be sync points and 1 and 3 must not.
    auto mpeg4 = run(u"MPEG-4 Part 2",
                     [](IAMVideoCompression* c) { ASSERT_EQ(c->put_KeyFrameRate(2), S_OK); });
    ASSERT_EQ(mpeg4.size(), size_t(kFrames));
    for (int i = 0; i < kFrames; ++i)
        EXPECT_EQ(mpeg4[size_t(i)].sync, i % 2 == 0) << "frame " << i;

    size_t sizes[2] = {};
    for (int q = 0; q < 2; ++q) {
        auto mjpeg = run(u"MJPEG", [q](IAMVideoCompression* c) {
            ASSERT_EQ(c->put_Quality(q ? 1.0 : 0.0), S_OK);
            // Quality runs from 0 to 1. The refused value comes after the accepted one, so if it
            // were stored anyway both runs would share a setting and the size check below would
            // fail.
            EXPECT_EQ(c->put_Quality(1.5), E_INVALIDARG);
        });
        for (auto& s : mjpeg)
            sizes[q] += s.bytes.size();
    }
    EXPECT_GT(sizes[1], sizes[0] * 2) << "a higher quality gives larger frames";
}

TEST_F(Compressors, ConfigurationDialogsAndSettingsPage) {
    ComPtr<IBaseFilter> mjpeg = bind_entry(CLSID_VideoCompressorCategory, u"MJPEG");
    ComPtr<IAMVfwCompressDialogs> dialogs;
    ASSERT_EQ(mjpeg.query(IID_IAMVfwCompressDialogs, &dialogs), S_OK);
    // The query codes ask whether a dialog exists without opening it: S_OK says there is one,
    // S_FALSE that there is none.
    EXPECT_EQ(dialogs->ShowDialog(VfwCompressDialog_QueryConfig, nullptr), S_OK);
    EXPECT_EQ(dialogs->ShowDialog(VfwCompressDialog_QueryAbout, nullptr), S_FALSE);
    ComPtr<IAMVideoCompression> compression;
    mjpeg.query(IID_IAMVideoCompression, &compression);
    compression->put_Quality(0.25);
    int size = 0;
    // The first call has no buffer and only reports the size; the second fills a buffer of that
    // size.
    ASSERT_EQ(dialogs->GetState(nullptr, &size), S_OK);
    std::vector<BYTE> state(size_t(size), 0);
    ASSERT_EQ(dialogs->GetState(state.data(), &size), S_OK);
    // State one byte short must be refused, not applied in part.
    EXPECT_EQ(dialogs->SetState(state.data(), size - 1), E_INVALIDARG);

    // A second filter starts from its own settings, so finding 0.25 there shows that the state
    // block carried the quality over.
    ComPtr<IBaseFilter> other = bind_entry(CLSID_VideoCompressorCategory, u"MJPEG");
    ComPtr<IAMVfwCompressDialogs> other_dialogs;
    other.query(IID_IAMVfwCompressDialogs, &other_dialogs);
    ASSERT_EQ(other_dialogs->SetState(state.data(), size), S_OK);
    other.query(IID_IAMVideoCompression, &compression);
    double quality = 0;
    compression->get_Quality(&quality);
    // Exact comparison is sound because 0.25 has an exact binary representation.
    EXPECT_EQ(quality, 0.25);
    ComPtr<ISpecifyPropertyPages> none;
    EXPECT_EQ(mjpeg.query(IID_ISpecifyPropertyPages, &none), E_NOINTERFACE);

    // H.264 names its settings page, which the runtime creates by class id.
    ComPtr<IBaseFilter> h264 = bind_entry(CLSID_VideoCompressorCategory, u"H.264");
    ComPtr<ISpecifyPropertyPages> specify;
    ASSERT_EQ(h264.query(IID_ISpecifyPropertyPages, &specify), S_OK);
    EXPECT_EQ(h264.query(IID_IAMVfwCompressDialogs, &dialogs), E_NOINTERFACE);
    CAUUID pages{};
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 1u);
    std::u16string title;
    // Starts as a failure, so a property frame that never calls the host cannot pass.
    HRESULT activated = E_FAIL;
    // The host receives the frame in place of a user, so the page can be activated from code. The
    // callback captures locals by reference and must be cleared before they go out of scope; only
    // EXPECT checks stand in between, so no early return skips that.
    velm::com::set_property_frame_host([&](velm::com::PropertyFrame& frame) {
        title = frame.page_info(0).pszTitle;
        activated = frame.activate(0, nullptr, RECT{});
    });
    IUnknown* object = h264.get();
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 30, 30, u"Video compressor properties", 1, &object,
                                     pages.cElems, pages.pElems, 0, 0, nullptr),
              S_OK);
    velm::com::set_property_frame_host({});
    // GetPages allocates the array with the COM task allocator and leaves the caller to free it.
    CoTaskMemFree(pages.pElems);
    EXPECT_EQ(title, u"Compressor Settings");
    EXPECT_EQ(activated, S_OK);
}

// ---- audio -------------------------------------------------------------------------------

constexpr int kRate = 48000;

// A 1 kHz tone at half scale, stereo, count samples of bits each.
std::vector<uint8_t> tone(int bits, int count) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        const double v = 0.5 * std::sin(2 * M_PI * 1000.0 * i / kRate);
        // The factor is the largest positive value for the bit depth. At 48 kHz a cycle takes 48
        // samples, and its peak at sample 12 is about 16384 in 16 bits.
        const int32_t s = int32_t(std::lround(v * (bits == 16 ? 32767 : 8388607)));
        // Both channels get the same value, low byte first. Shifting the unsigned form keeps two's
        // complement: -2 in 24 bits becomes FE FF FF.
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < bits / 8; ++b)
                out.push_back(uint8_t(uint32_t(s) >> (8 * b)));
    }
    return out;
}

// PCM is decoded as 16-bit whatever the input depth was, so the 24-bit case passes only if the PCM
// compressor puts out 16-bit samples.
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

Decoded decode_audio(const CMediaType& mt, const std::vector<ReceivedSample>& samples) {
    Decoded d;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
    auto decoder = open_decoder(audio_codec_of(wf->wFormatTag));
    if (!decoder)
        return d;
    // Raw and ADPCM streams have no headers of their own, so rate, layout and block size must come
    // from the wave format before the decoder is opened.
    decoder->sample_rate = int(wf->nSamplesPerSec);
    av_channel_layout_default(&decoder->ch_layout, wf->nChannels);
    decoder->block_align = wf->nBlockAlign;
    decoder->bits_per_coded_sample = wf->wBitsPerSample;
    // cbSize counts the bytes that follow the WAVEFORMATEX, such as the ADPCM coefficients; at 0
    // nothing is copied.
    set_extradata(decoder.get(), mt.Format() + sizeof(WAVEFORMATEX), wf->cbSize);
    if (avcodec_open2(decoder.get(), decoder->codec, nullptr) < 0)
        return d;
    d.rate = decoder->sample_rate;
    d.channels = decoder->ch_layout.nb_channels;
    decode(decoder.get(), samples, [&](AVFrame* frame) {
        for (int i = 0; i < frame->nb_samples; ++i) {
            const auto fmt = AVSampleFormat(frame->format);
            const bool planar = av_sample_fmt_is_planar(fmt);
            // A planar frame keeps channel 0 alone in its first plane. A packed one interleaves,
            // so in stereo sample 3 of channel 0 is at index 6.
            const int index = planar ? i : i * frame->ch_layout.nb_channels;
            const uint8_t* p = frame->extended_data[0];
            // Folding planar formats onto their packed twins lets one case serve both, as the
            // index already accounts for the layout.
            switch (av_get_packed_sample_fmt(fmt)) {
            case AV_SAMPLE_FMT_S16:
                d.samples.push_back(reinterpret_cast<const int16_t*>(p)[index] / 32768.0f);
                break;
            case AV_SAMPLE_FMT_S32:
                // The division is done in double because a float cannot hold every 32-bit integer
                // exactly.
                d.samples.push_back(
                    float(reinterpret_cast<const int32_t*>(p)[index] / 2147483648.0));
                break;
            case AV_SAMPLE_FMT_FLT:
                d.samples.push_back(reinterpret_cast<const float*>(p)[index]);
                break;
            default:
                ADD_FAILURE() << "sample format " << frame->format;
                // Leaves only the callback, so the rest of this frame is skipped and decoding goes
                // on with the next one.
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
    // An empty vector gives 0 instead of dividing by zero, and so fails the level check.
    return v.empty() ? 0 : std::sqrt(sum / double(v.size()));
}

// The PCM in blocks of 40 ms, stamped by sample count from `first_block` on.
std::vector<ScriptedSample> pcm_blocks(const std::vector<uint8_t>& pcm, int bits, int first_block) {
    constexpr int kBlock = 1920;
    // A block is 1920 stereo samples: 7680 bytes at 16 bits, 11520 at 24.
    const size_t bytes = size_t(kBlock) * 2 * size_t(bits / 8);
    std::vector<ScriptedSample> out;
    for (size_t at = 0, i = size_t(first_block); at < pcm.size(); at += bytes, ++i) {
        ScriptedSample s;
        s.bytes.assign(pcm.begin() + long(at),
                       pcm.begin() + long(std::min(at + bytes, pcm.size())));
        // Times are worked out from the block index, so no rounding error builds up. The
        // multiplication is done in 64 bits before the division: block 3 starts at 3 * 1920 *
        // 10'000'000 / 48000 = 1'200'000.
        s.start = REFERENCE_TIME(i) * kBlock * 10'000'000 / kRate;
        s.stop = REFERENCE_TIME(i + 1) * kBlock * 10'000'000 / kRate;
        out.push_back(std::move(s));
    }
    return out;
}

using AudioCase = std::tuple<std::u16string, int>;
class AudioRoundTrip : public Compressors, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(AudioRoundTrip, OneSecondDecodesBackAsTheTone) {
    const auto& [name, bits] = GetParam();
    auto c = chain(CLSID_AudioCompressorCategory, name, audio_type(bits));
    ASSERT_TRUE(c->compressor);
    const auto pcm = tone(bits, kRate);
    const auto samples = c->run(pcm_blocks(pcm, bits, 0));
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples[0].start, 0);
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_GE(samples[i].start, samples[i - 1].start);

    const Decoded d = decode_audio(c->sink->connection_type(), samples);
    ASSERT_EQ(d.rate, kRate);
    ASSERT_EQ(d.channels, 2);
    // Only channel 0 is counted, so one second is 48000 samples. Codecs with fixed frames may add
    // delay and fill up the last frame, hence the margin of 4096; losing any of the tone fails.
    EXPECT_GE(d.samples.size(), size_t(kRate));
    EXPECT_LE(d.samples.size(), size_t(kRate + 4096));
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. This catches silence,
    // wrong scaling and noise without needing the codec's delay.
    EXPECT_NEAR(rms(d.samples), 0.5 / std::sqrt(2.0), 0.05);
    if (name == u"PCM" && bits == 16) {
        std::vector<uint8_t> all;
        for (auto& s : samples)
            all.insert(all.end(), s.bytes.begin(), s.bytes.end());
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
    auto c = chain(CLSID_AudioCompressorCategory, u"MPEG Layer-2", audio_type(16));
    ASSERT_TRUE(c->compressor);
    ComPtr<IPin> output = output_pin(c->compressor.get());
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(output.query(IID_IAMStreamConfig, &config), S_OK);
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(size, int(sizeof(AUDIO_STREAM_CONFIG_CAPS)));
    int wanted = -1;
    for (int i = 0; i < count; ++i) {
        // Each call allocates a media type together with its format block; DeleteMediaType frees
        // both.
        AM_MEDIA_TYPE* mt = nullptr;
        AUDIO_STREAM_CONFIG_CAPS caps;
        ASSERT_EQ(config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)), S_OK);
        const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
        EXPECT_EQ(mt->formattype, FORMAT_WaveFormatEx);
        EXPECT_EQ(wf->wFormatTag, WAVE_FORMAT_MPEG);
        EXPECT_EQ(caps.MinimumSampleFrequency, wf->nSamplesPerSec);
        // nAvgBytesPerSec is in bytes, so 128 kbit/s is 16000.
        if (wf->nSamplesPerSec == 44100 && wf->nChannels == 1 && wf->nAvgBytesPerSec == 16000)
            wanted = i;
        DeleteMediaType(mt);
    }
    ASSERT_GE(wanted, 0) << "44.1 kHz mono at 128 kbit/s is listed";
    AM_MEDIA_TYPE* mt = nullptr;
    BYTE caps[sizeof(AUDIO_STREAM_CONFIG_CAPS)];
    config->GetStreamCaps(wanted, &mt, caps);
    ASSERT_EQ(config->SetFormat(mt), S_OK);
    // The copy is made before the original is freed and serves as the reference for the rest of
    // the test.
    const CMediaType chosen(*mt);
    DeleteMediaType(mt);
    EXPECT_TRUE(c->sink->connection_type() == chosen)
        << "the connected output was connected again with the new format";
    AM_MEDIA_TYPE* current = nullptr;
    ASSERT_EQ(config->GetFormat(&current), S_OK);
    EXPECT_TRUE(CMediaType(*current) == chosen);
    // GetFormat returned an allocated copy, so it can be altered to a rate the encoder does not
    // offer. The run below still decodes as the chosen format, so the refusal must leave that in
    // force.
    reinterpret_cast<WAVEFORMATEX*>(current->pbFormat)->nSamplesPerSec = 12345;
    EXPECT_EQ(config->SetFormat(current), VFW_E_INVALIDMEDIATYPE);
    DeleteMediaType(current);

    // The source still sends 48 kHz stereo, so reaching 44.1 kHz mono requires a conversion before
    // the encoder.
    c->source->push(pcm_blocks(tone(16, kRate / 2), 16, 0));
    c->source->end();
    ASSERT_EQ(c->host.run(), S_OK);
    // The format may change only while stopped; the graph counts as running until stop(), even if
    // the stream has already ended.
    EXPECT_EQ(config->SetFormat(const_cast<CMediaType*>(&chosen)), VFW_E_NOT_STOPPED);
    ASSERT_TRUE(c->sink->wait_end_of_stream());
    ASSERT_EQ(c->host.stop(), S_OK);
    const Decoded d = decode_audio(chosen, c->sink->samples());
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 1);
    // Half a second at 44.1 kHz is 22050 samples. The tolerance of 2500 leaves room for about two
    // Layer II frames of 1152 samples.
    EXPECT_NEAR(double(d.samples.size()), 22050.0, 2500.0);

    // The system's stream-configuration page works on the same pin.
    std::u16string title;
    HRESULT activated = E_FAIL, applied = E_FAIL;
    velm::com::set_property_frame_host([&](velm::com::PropertyFrame& frame) {
        title = frame.page_info(0).pszTitle;
        activated = frame.activate(0, nullptr, RECT{});
        // Applying without a change must still succeed on a connected, stopped pin.
        applied = frame.apply();
    });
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
