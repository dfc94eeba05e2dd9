// What the recorded file holds for every pixel code, both row orders, each audio width and both
// the uncompressed and the MJPEG path: the streams ffprobe sees, the decoded frames next to the
// caller's images through ffmpeg, and the decoded audio. One test per pixel code and path, so
// that CTest runs them side by side.
#include "recorder.h"

#include "velm/testsupport/avi_judge.h"

#include <string>
#include <vector>

namespace {

using namespace velm::testsupport;
using namespace moviemaker_test;

// The layer's conversions: point sampling, accurate rounding, bit-exact; chroma read at full
// width when the width is odd.
std::string ScaleFor(int width) {
    return std::string("scale=flags=neighbor+accurate_rnd+bitexact") +
           (width % 2 ? "+full_chroma_inp" : "");
}

struct PixelCode {
    UINT code;
    const char* name;
    int width;              // odd where the rows need padding
    const char* pix_fmt;    // as ffmpeg's rawvideo input reads the caller's rows
    const char* compare_as; // both sides converted to this before the sums ("": as decoded)
    const char* to_mjpeg;   // the conversions before the MJPEG encoder, after a scale
};

const PixelCode kCodes[] = {
    {MOVIE_PIXEL_RGB24, "RGB24", 641, "bgr24", "", "format=yuvj420p"},
    {MOVIE_PIXEL_RGB32, "RGB32", 641, "bgra", "", "format=yuvj420p"},
    // The file's grey palette, compared as RGB; the compressor takes it through RGB24.
    {MOVIE_PIXEL_GRAY8, "GRAY8", 641, "gray", "rgb24", "format=bgr24,{scale},format=yuvj420p"},
    {MOVIE_PIXEL_YUY2, "YUY2", 640, "yuyv422", "", "format=yuvj420p"},
};

struct Shard {
    const PixelCode* pixel;
    bool mjpeg;
    bool topDown; // the caller's rows top-down: a negative height
};

std::string ShardName(const ::testing::TestParamInfo<Shard>& info) {
    return std::string(info.param.pixel->name) + (info.param.mjpeg ? "_MJPEG" : "_Uncompressed") +
           (info.param.topDown ? "_TopDown" : "_BottomUp");
}

std::vector<Shard> AllShards() {
    std::vector<Shard> shards;
    for (const PixelCode& p : kCodes)
        for (bool mjpeg : {false, true})
            for (bool topDown : {false, true})
                shards.push_back({&p, mjpeg, topDown});
    return shards;
}

// The MJPEG compressor at its default quality 0.85 (quantiser 1 + 30 x 0.15), one thread.
ReferenceEncoding MjpegOf(const PixelCode& p) {
    const std::string scale = ScaleFor(p.width);
    std::string chain = scale + "," + p.to_mjpeg;
    for (size_t at; (at = chain.find("{scale}")) != std::string::npos;)
        chain.replace(at, 7, scale);
    return {chain, {"-c:v", "mjpeg", "-q:v", "5.5", "-threads", "1"}};
}

class FileContent : public Recorder, public ::testing::WithParamInterface<Shard> {
protected:
    static constexpr int kRows = 16, kFrames = 3;

    // Records kFrames images, with a block of audio before each when audioBits is not 0; the
    // images and the audio are appended to the two vectors.
    void Record(const std::filesystem::path& avi, UINT audioBits, std::vector<uint8_t>* images,
                std::vector<uint8_t>* sound) {
        const PixelCode& p = *GetParam().pixel;
        const int height = GetParam().topDown ? -kRows : kRows;
        UINT id = init(p.width, height, 29.97, p.code);
        ASSERT_EQ(TalMovieMakerSetAudioStream(id, audioBits), S_OK);
        BYTE hasDialog = 0;
        ASSERT_EQ(TalMovieMakerSetCompressor(id, GetParam().mjpeg ? u"MJPEG" : u"Uncompressed",
                                             &hasDialog),
                  S_OK);
        const std::string narrow = avi.string();
        ASSERT_EQ(
            TalMovieMakerStartMovieRecord(id, std::u16string(narrow.begin(), narrow.end()).c_str()),
            S_OK);
        const size_t bytes = FrameBytes(p.width, height, p.code);
        const UINT block = audioBits == 16 ? 6400 : 9600;
        for (int n = 0; n < kFrames; ++n) {
            auto image = Pattern(bytes, n);
            if (audioBits) {
                auto audio = Pattern(block, 100 + n);
                ASSERT_EQ(TalMovieMakerAddAudioSample2(id, audio.data(), block, 0, n), S_OK);
                sound->insert(sound->end(), audio.begin(), audio.end());
            }
            ASSERT_EQ(TalMovieMakerAddMovieFrame2(id, image.data(), UINT(bytes), 0, n), S_OK);
            images->insert(images->end(), image.begin(), image.end());
        }
        ASSERT_EQ(TalMovieMakerStopMovieRecord(id), S_OK);
        release(id);
    }
};

// One file per audio width (none, 16, 24), judged together: the same images in each.
TEST_P(FileContent, EachAudioWidth) {
    const PixelCode& p = *GetParam().pixel;
    const bool mjpeg = GetParam().mjpeg;
    const UINT widths[] = {0, 16, 24};
    std::vector<JudgedFile> files;
    std::vector<uint8_t> images;
    std::vector<std::vector<uint8_t>> sounds(3);
    for (int i = 0; i < 3; ++i) {
        const auto avi = home.path() / ("content" + std::to_string(widths[i]) + ".avi");
        images.clear();
        ASSERT_NO_FATAL_FAILURE(Record(avi, widths[i], &images, &sounds[i])) << widths[i];
        files.push_back({avi, widths[i] == 0 ? "" : widths[i] == 16 ? "s16le" : "s24le"});

        SCOPED_TRACE(::testing::Message() << "audio " << widths[i]);
        Probe probed = probe(avi);
        ASSERT_TRUE(probed.ok) << probed.error;
        ASSERT_EQ(probed.streams.size(), widths[i] ? 2u : 1u);
        for (const ProbedStream& s : probed.streams) {
            if (s.codec_type == "video") {
                EXPECT_EQ(s.codec_name, mjpeg ? "mjpeg" : "rawvideo");
                EXPECT_EQ(s.width, p.width);
                EXPECT_EQ(s.height, kRows);
                EXPECT_EQ(s.r_frame_rate, "10000000/333667");
                EXPECT_EQ(s.nb_frames, kFrames);
            } else {
                EXPECT_EQ(s.codec_type, "audio");
                EXPECT_EQ(s.sample_rate, 48000);
                EXPECT_EQ(s.channels, 2);
                EXPECT_EQ(s.bits_per_sample, int(widths[i]));
            }
        }
    }

    // The reference: the caller's rows without their padding. A negative height stores them in
    // reverse order; RGB files are bottom-up, YUY2 files top-down.
    RawImages raw{
        {}, p.pix_fmt, p.width, kRows, (p.code != MOVIE_PIXEL_YUY2) != GetParam().topDown};
    const size_t row = size_t(p.width * BitsOf(p.code) / 8), stride = (row + 3) / 4 * 4;
    for (size_t i = 0; i < images.size(); i += stride)
        raw.bytes.insert(raw.bytes.end(), images.begin() + long(i), images.begin() + long(i + row));
    Content judged =
        judge_content(files, raw, mjpeg ? MjpegOf(p) : ReferenceEncoding{}, p.compare_as);
    EXPECT_EQ(judged.error, "");
    ASSERT_EQ(judged.reference.size(), size_t(kFrames));
    ASSERT_EQ(judged.files.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(::testing::Message() << "audio " << widths[i]);
        ASSERT_EQ(judged.files[i].frames.size(), size_t(kFrames));
        for (int n = 0; n < kFrames; ++n)
            EXPECT_EQ(judged.files[i].frames[n].md5, judged.reference[n].md5) << "frame " << n;
        EXPECT_EQ(judged.files[i].audio, sounds[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FileContent, ::testing::ValuesIn(AllShards()), ShardName);

} // namespace
