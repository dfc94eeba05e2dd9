// The AVI multiplexer and the file writer in a graph: files judged by ffprobe, by the frames
// ffmpeg decodes next to the same images through its rawvideo input, and by their chunks.
#include "velm/dshow/test_api.h"
#include "velm/dshow/testing/avi_judge.h"
#include "velm/dshow/testing/graph_host.h"
#include "velm/dshow/testing/media_types.h"
#include "velm/dshow/testing/push_source.h"
#include "velm/dshow/testing/temp_home.h"
#include "velm/win32/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

CFactoryTemplate g_Templates[] = {{u"unused", &GUID_NULL, nullptr, nullptr, nullptr}};
int g_cTemplates = 0;

using namespace velm::dshow::testing;

namespace {

constexpr int kWidth = 34, kHeight = 20; // rows of every depth need padding
constexpr REFERENCE_TIME k25fps = 400'000, k2997fps = 333'667;

// Sources → AVI Mux → File Writer, writing c:\out.avi below the test's drive C:.
class AviGraph {
public:
    AviGraph() {
        std::filesystem::create_directories(velm::win32::drive_c());
        EXPECT_EQ(CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   mux.put_void()),
                  S_OK);
        EXPECT_EQ(CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   writer.put_void()),
                  S_OK);
        writer.query(IID_IFileSinkFilter2, &sink);
        EXPECT_EQ(sink->SetFileName(u"c:\\out.avi", nullptr), S_OK);
        EXPECT_EQ(host.add(mux.get(), u"AVI Mux"), S_OK);
        EXPECT_EQ(host.add(writer.get(), u"File Writer"), S_OK);
    }
    ~AviGraph() { velm::dshow::test::set_file_writer_limit(0); }

    PushSource* add_source(const CMediaType& mt, long buffer_bytes = 0) {
        HRESULT hr = S_OK;
        auto* source = new PushSource(mt, &hr, buffer_bytes);
        sources.push_back(ComPtr<IBaseFilter>::share(source));
        EXPECT_EQ(host.add(source, nullptr), S_OK);
        EXPECT_EQ(host.connect(source, mux.get()), S_OK);
        return source;
    }
    HRESULT connect_writer() { return host.connect(mux.get(), writer.get()); }
    std::filesystem::path path() const { return velm::win32::drive_c() / "out.avi"; }

    TempHome home;
    GraphHost host;
    ComPtr<IBaseFilter> mux, writer;
    ComPtr<IFileSinkFilter2> sink;
    std::vector<ComPtr<IBaseFilter>> sources;
};

std::vector<uint8_t> joined(const std::vector<ScriptedSample>& samples) {
    std::vector<uint8_t> all;
    for (const ScriptedSample& s : samples)
        all.insert(all.end(), s.bytes.begin(), s.bytes.end());
    return all;
}

const char* pix_fmt_of(VideoKind kind) {
    switch (kind) {
    case VideoKind::RGB8:
        return "pal8";
    case VideoKind::RGB24:
        return "bgr24";
    case VideoKind::RGB32:
        return "bgra";
    case VideoKind::YUY2:
        return "yuyv422";
    case VideoKind::UYVY:
        return "uyvy422";
    }
    return "";
}

bool bottom_up(VideoKind kind) {
    return kind == VideoKind::RGB8 || kind == VideoKind::RGB24 || kind == VideoKind::RGB32;
}

// The decoded frames equal the images (rows packed) fed through ffmpeg's rawvideo input. The raw
// input has no palette: 8-bit grey goes in as grey, and both sides are compared as 24-bit RGB.
void expect_same_frames(const std::filesystem::path& avi, VideoKind kind,
                        const std::vector<uint8_t>& images) {
    const bool grey = kind == VideoKind::RGB8;
    const auto decoded = framemd5(avi, grey ? "rgb24" : "");
    const auto reference = framemd5_raw(images, grey ? "gray" : pix_fmt_of(kind), kWidth, kHeight,
                                        bottom_up(kind), grey ? "rgb24" : "");
    ASSERT_EQ(decoded.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_EQ(decoded[i].md5, reference[i].md5) << "frame " << i;
}

struct TableCase {
    VideoKind video;
    int audio_bits; // 0: no audio
};

class AviTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(AviTable, FileReadsBackExactly) {
    const TableCase c = GetParam();
    AviGraph g;
    const CMediaType vt = video_type(c.video, kWidth, kHeight, k25fps, c.video == VideoKind::YUY2);
    PushSource* video = g.add_source(vt);
    const auto frames = video_frames(vt, {0, 1, 2, 3, 4});
    video->push(frames);
    video->end();
    std::vector<ScriptedSample> blocks;
    if (c.audio_bits) {
        const CMediaType at = audio_type(c.audio_bits);
        PushSource* audio = g.add_source(at, 1920 * c.audio_bits / 4);
        blocks = audio_blocks(at, 5, 1920);
        audio->push(blocks);
        audio->end();
    }
    ASSERT_EQ(g.connect_writer(), S_OK);
    ASSERT_EQ(g.host.run(), S_OK);
    ASSERT_TRUE(g.host.wait_event(EC_COMPLETE)); // the trailer is written once both ended
    ASSERT_EQ(g.host.stop(), S_OK);

    const Probe p = probe(g.path());
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.streams.size(), c.audio_bits ? 2u : 1u);
    const ProbedStream& v = p.streams[0];
    EXPECT_EQ(v.codec_type, "video");
    EXPECT_EQ(v.codec_name, "rawvideo");
    EXPECT_EQ(v.pix_fmt, pix_fmt_of(c.video));
    EXPECT_EQ(v.width, kWidth);
    EXPECT_EQ(v.height, kHeight);
    EXPECT_EQ(v.r_frame_rate, "25/1");
    EXPECT_EQ(v.nb_frames, 5);
    EXPECT_EQ(decode_errors(g.path()), "");
    expect_same_frames(g.path(), c.video, packed_rows(vt, joined(frames)));
    if (c.audio_bits) {
        const ProbedStream& a = p.streams[1];
        EXPECT_EQ(a.codec_name, c.audio_bits == 16 ? "pcm_s16le" : "pcm_s24le");
        EXPECT_EQ(a.sample_rate, 48000);
        EXPECT_EQ(a.channels, 2);
        EXPECT_EQ(decoded_audio(g.path(), c.audio_bits == 16 ? "s16le" : "s24le"), joined(blocks));
    }
}

std::vector<TableCase> table_cases() {
    std::vector<TableCase> cases;
    for (VideoKind kind : kVideoKinds)
        for (int bits : {0, 16, 24})
            cases.push_back({kind, bits});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Uncompressed, AviTable, ::testing::ValuesIn(table_cases()),
                         [](const auto& info) {
                             return std::string(name_of(info.param.video)) + "_audio" +
                                    std::to_string(info.param.audio_bits);
                         });

} // namespace
