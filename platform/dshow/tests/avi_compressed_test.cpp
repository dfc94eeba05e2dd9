// The built-in compressors between the sources and the AVI Mux: files that ffprobe reads with
// the compressor's codec, lossless video frame for frame, 16-bit PCM byte for byte.
#include "velm/dshow/testing/avi_graph.h"
#include "velm/dshow/testing/devices.h"
#include "velm/testsupport/avi_judge.h"

#include <gtest/gtest.h>

// The DirectShow base class library refers to these two names, so the program must define them to
// link; the count of 0 leaves the entry unused.
CFactoryTemplate g_Templates[] = {{u"unused", &GUID_NULL, nullptr, nullptr, nullptr}};
int g_cTemplates = 0;

using namespace velm::dshow::testing;
using namespace velm::testsupport;

namespace {

// An RGB24 row of 34 pixels is 102 bytes, padded to 104, so the images carry two padding bytes a
// row.
constexpr int kWidth = 34, kHeight = 20;
// 10,000,000 / 400,000 = 25 frames a second.
constexpr REFERENCE_TIME k25fps = 400'000;

struct Row {
    const char16_t* video; // compressor, or null for RGB24 as it is
    const char16_t* audio; // compressor, or null for PCM as it is
    int audio_bits;        // 0: no audio
    const char* video_codec;
    const char* audio_codec;
    bool lossless;
};

// googletest finds this by argument lookup and prints a failing row as its codec pair instead of
// raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.video_codec << "/" << (r.audio_bits ? r.audio_codec : "none");
}

class CompressedAvi : public ::testing::TestWithParam<Row> {
protected:
    // source -> compressor (when named) -> AVI Mux
    PushSource* add_stream(const CMediaType& mt, long buffer, REFCLSID category,
                           const char16_t* name) {
        ComPtr<IBaseFilter> compressor;
        if (name) {
            // EXPECT and not ASSERT, because ASSERT can only leave a function that returns void. A
            // missing compressor is recorded as a failure and null is passed on.
            compressor = bind_entry(category, name);
            EXPECT_TRUE(compressor) << "no compressor";
        }
        return graph_.add_source(mt, buffer, compressor.get());
    }

    AviGraph graph_;
};

TEST_P(CompressedAvi, FfprobeReadsTheCompressorsCodecs) {
    const Row row = GetParam();
    const CMediaType vt = video_type(VideoKind::RGB24, kWidth, kHeight, k25fps);
    // The video goes in before the audio, which makes it stream 0 in the checks below and the
    // audio stream 1.
    PushSource* video = add_stream(vt, 0, CLSID_VideoCompressorCategory, row.video);
    const auto frames = video_frames(vt, {0, 1, 2, 3, 4});
    std::vector<ScriptedSample> blocks;
    PushSource* audio = nullptr;
    if (row.audio_bits) {
        const CMediaType at = audio_type(row.audio_bits);
        // One block of 1920 stereo samples: two channels of bits / 8 bytes make bits / 4 bytes
        // each, so 16-bit audio needs 1920 * 4 = 7680 bytes.
        audio = add_stream(at, 1920 * row.audio_bits / 4, CLSID_AudioCompressorCategory, row.audio);
        blocks = audio_blocks(at, 5, 1920);
    }
    ASSERT_EQ(graph_.connect_writer(), S_OK);
    video->push(frames);
    video->end();
    if (audio) {
        audio->push(blocks);
        audio->end();
    }
    ASSERT_EQ(graph_.host.run(), S_OK);
    // Stopping before completion could cut off frames that a compressor still holds back.
    ASSERT_TRUE(graph_.host.wait_event(EC_COMPLETE));
    ASSERT_EQ(graph_.host.stop(), S_OK);

    const std::filesystem::path avi = graph_.path();
    const Probe p = probe(avi);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.streams.size(), row.audio_bits ? 2u : 1u);
    EXPECT_EQ(p.streams[0].codec_name, row.video_codec);
    EXPECT_EQ(p.streams[0].width, kWidth);
    EXPECT_EQ(p.streams[0].height, kHeight);
    EXPECT_EQ(p.streams[0].r_frame_rate, "25/1");
    EXPECT_EQ(p.streams[0].nb_frames, 5);
    EXPECT_EQ(decode_errors(avi), "");
    if (row.lossless) {
        // Both sides are hashed as bgr24, so a codec that stores its pixels in another layout
        // still matches as long as no value changed.
        const auto decoded = framemd5(avi, "bgr24");
        const auto reference =
            framemd5_raw(packed_rows(vt, joined(frames)), "bgr24", kWidth, kHeight, true, "bgr24");
        // The count must agree first, because the loop indexes decoded by the reference's length.
        ASSERT_EQ(decoded.size(), reference.size());
        for (size_t i = 0; i < reference.size(); ++i)
            EXPECT_EQ(decoded[i].md5, reference[i].md5) << "frame " << i;
    }
    if (row.audio_bits) {
        const ProbedStream& a = p.streams[1];
        EXPECT_EQ(a.codec_name, row.audio_codec);
        EXPECT_EQ(a.sample_rate, 48000);
        EXPECT_EQ(a.channels, 2);
        const auto pcm = decoded_audio(avi, "s16le");
        // Five blocks of 1920 samples at 4 bytes are 38,400 bytes. More is allowed, as codecs that
        // work in fixed blocks may fill up the last one.
        EXPECT_GE(pcm.size(), size_t(5 * 1920 * 4)) << "every sample given comes back";
        // The null test comes first because a string cannot be built from a null pointer. The
        // other audio codecs change the samples, so only their length is checked.
        if (row.audio && std::u16string(row.audio) == u"PCM") {
            EXPECT_EQ(std::vector<uint8_t>(pcm.begin(), pcm.begin() + 5 * 1920 * 4),
                      joined(blocks));
        }
    }
}

// Varies one side at a time: six video compressors with no, 16-bit and 24-bit audio make 18 rows,
// and eight audio compressors next to plain video make 8 more.
std::vector<Row> rows() {
    struct Video {
        const char16_t* name;
        const char* codec;
        bool lossless;
    };
    const Video videos[] = {{u"MJPEG", "mjpeg", false},         {u"FFV1", "ffv1", true},
                            {u"HuffYUV", "huffyuv", true},      {u"Ut Video", "utvideo", true},
                            {u"MPEG-4 Part 2", "mpeg4", false}, {u"H.264", "h264", false}};
    std::vector<Row> out;
    // For 0 bits the audio codec is filled in all the same, but its uses stand behind a test of
    // audio_bits.
    for (const Video& v : videos)
        for (int bits : {0, 16, 24})
            out.push_back({v.name, nullptr, bits, v.codec, bits == 16 ? "pcm_s16le" : "pcm_s24le",
                           v.lossless});
    const std::pair<const char16_t*, const char*> audios[] = {
        {u"PCM", "pcm_s16le"},         {u"CCITT A-Law", "pcm_alaw"},
        {u"CCITT u-Law", "pcm_mulaw"}, {u"IMA ADPCM", "adpcm_ima_wav"},
        {u"MS ADPCM", "adpcm_ms"},     {u"MPEG Layer-2", "mp2"},
        {u"MPEG Layer-3", "mp3"},      {u"AC-3", "ac3"}};
    // The video stays uncompressed here, so its frames are compared exactly in these rows too.
    for (const auto& [name, codec] : audios)
        out.push_back({nullptr, name, 16, "rawvideo", codec, true});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Compressors, CompressedAvi, ::testing::ValuesIn(rows()),
                         [](const auto& info) {
                             // The codec pair is unique to each row, as googletest demands of test
                             // names; characters it does not accept become underscores.
                             std::string name =
                                 std::string(info.param.video_codec) + "_" +
                                 (info.param.audio_bits ? info.param.audio_codec : "none");
                             // The cast matters: isalnum is undefined for a negative char.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
