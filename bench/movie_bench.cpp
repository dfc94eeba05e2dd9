// The movie writer against the ffmpeg command line: 200 frames of 1920x1080 at 25 fps (over
// 1 GiB uncompressed) with 16-bit stereo audio in 2,000-sample blocks, written from memory
// through the writer, and muxed by ffmpeg from raw files holding the same frames and audio, side
// by side in one directory (tmpfs when it has room). Cases: RGB24 and YUY2 copied, and MJPEG
// (the same encoder, quality and one thread). Before timing, one file of each side is compared:
// framemd5 of the video and the count of audio samples. Frames per second and the ratios are
// printed; none is asserted.
#include "ratio_report.h"

#include "TalMovieMaker.h"
#include "velm/testsupport/avi_judge.h"

#include <benchmark/benchmark.h>
#include <streams.h>

#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The testing library carries the base classes' module server, which reads these.
CFactoryTemplate g_Templates[] = {{u"unused", &GUID_NULL, nullptr, nullptr, nullptr}};
int g_cTemplates = 1;

namespace {

namespace fs = std::filesystem;
using velm::testsupport::run_process;

constexpr int kWidth = 1920, kHeight = 1080, kFrames = 200, kFps = 25;
constexpr UINT kBlockBytes = 2000 * 4; // 2,000 stereo 16-bit samples
constexpr int kDistinct = 8;           // frames cycle through this many images

struct Case {
    const char* name;
    UINT pixel_code;
    const char16_t* compressor;
    const char* raw_pix_fmt;
    std::vector<std::string> ffmpeg_video; // output options of the video stream
};

// RGB24 goes through the rawvideo encoder, which copies the bytes: a stream copy of bgr24 makes
// this ffmpeg's AVI muxer write a file that nothing reads.
const Case kCases[] = {
    {"RGB24",
     MOVIE_PIXEL_RGB24,
     u"Uncompressed",
     "bgr24",
     {"-c:a", "copy", "-c:v", "rawvideo", "-flipped_raw_rgb", "1"}},
    {"YUY2", MOVIE_PIXEL_YUY2, u"Uncompressed", "yuyv422", {"-c", "copy"}},
    // The layer's MJPEG: yuvj420p converted as the layer converts (point sampling, accurate
    // rounding, bit-exact; ffmpeg's own default filters the chroma), quality 0.85 (quantiser
    // 5.5), one thread.
    {"MJPEG",
     MOVIE_PIXEL_YUY2,
     u"MJPEG",
     "yuyv422",
     {"-c:a", "copy", "-vf", "scale=flags=neighbor+accurate_rnd+bitexact,format=yuvj420p", "-c:v",
      "mjpeg", "-q:v", "5.5", "-threads", "1"}},
};

size_t FrameBytes(const Case& c) {
    return size_t(kWidth) * kHeight * (c.pixel_code == MOVIE_PIXEL_RGB24 ? 3 : 2);
}

std::vector<uint8_t> Image(size_t bytes, int n) {
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < bytes; ++i)
        v[i] = uint8_t((i * 7 + size_t(n) * 31 + i / 1993) & 0xFF);
    return v;
}

struct Input {
    std::vector<std::vector<uint8_t>> images; // kDistinct of them
    std::vector<uint8_t> audio;               // every block, one after another
};

const Input& InputOf(const Case& c) {
    static std::map<std::string, Input> inputs;
    Input& in = inputs[c.raw_pix_fmt];
    if (in.images.empty()) {
        for (int n = 0; n < kDistinct; ++n)
            in.images.push_back(Image(FrameBytes(c), n));
        in.audio = Image(size_t(kBlockBytes) * kFrames, 99);
    }
    return in;
}

fs::path Directory() {
    static const fs::path dir = [] {
        // tmpfs when it holds the raw input and both outputs of the largest case.
        struct statvfs s {};
        std::string base = "/tmp";
        if (statvfs("/dev/shm", &s) == 0 && double(s.f_bavail) * s.f_frsize > 5e9)
            base = "/dev/shm";
        std::string pattern = base + "/velm_movie_bench_XXXXXX";
        fs::path made = mkdtemp(pattern.data());
        fs::create_directories(made / "home");
        setenv("VELMORA_HOME", (made / "home").c_str(), 1);
        return made;
    }();
    return dir;
}

// The raw files ffmpeg reads, written once per pixel format.
fs::path RawVideo(const Case& c) {
    fs::path path = Directory() / (std::string(c.raw_pix_fmt) + ".raw");
    if (!fs::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        const Input& in = InputOf(c);
        for (int n = 0; n < kFrames; ++n)
            out.write(reinterpret_cast<const char*>(in.images[n % kDistinct].data()),
                      std::streamsize(FrameBytes(c)));
    }
    return path;
}

fs::path RawAudio(const Case& c) {
    fs::path path = Directory() / "audio.raw";
    if (!fs::exists(path)) {
        const Input& in = InputOf(c);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(in.audio.data()),
                   std::streamsize(in.audio.size()));
    }
    return path;
}

bool WriteThroughWriter(const Case& c, const fs::path& avi) {
    const Input& in = InputOf(c);
    UINT id = 0, code = c.pixel_code;
    BYTE hasDialog = 0;
    const std::string narrow = avi.string();
    const std::u16string name(narrow.begin(), narrow.end());
    bool ok = TalMovieMakerInitEx(kWidth, kHeight, kFps, &code, &id) == S_OK &&
              TalMovieMakerSetAudioStream(id, 16) == S_OK &&
              TalMovieMakerSetCompressor(id, c.compressor, &hasDialog) == S_OK &&
              TalMovieMakerStartMovieRecord(id, name.c_str()) == S_OK;
    for (int n = 0; ok && n < kFrames; ++n)
        ok = TalMovieMakerAddAudioSample2(id, in.audio.data() + size_t(n) * kBlockBytes,
                                          kBlockBytes, 0, n) == S_OK &&
             TalMovieMakerAddMovieFrame2(id, in.images[n % kDistinct].data(), UINT(FrameBytes(c)),
                                         0, n) == S_OK;
    ok = TalMovieMakerStopMovieRecord(id) == S_OK && ok;
    TalMovieMakerRelease(id);
    return ok;
}

bool WriteThroughFfmpeg(const Case& c, const fs::path& avi) {
    std::vector<std::string> argv = {
        "ffmpeg",   "-v",
        "error",    "-y",
        "-f",       "s16le",
        "-ar",      "48000",
        "-ac",      "2",
        "-i",       RawAudio(c).string(),
        "-f",       "rawvideo",
        "-pix_fmt", c.raw_pix_fmt,
        "-s",       std::to_string(kWidth) + "x" + std::to_string(kHeight),
        "-r",       std::to_string(kFps),
        "-i",       RawVideo(c).string()};
    argv.insert(argv.end(), c.ffmpeg_video.begin(), c.ffmpeg_video.end());
    argv.push_back(avi.string());
    auto result = run_process(argv);
    if (result.status != 0)
        std::fprintf(stderr, "ffmpeg: %s\n", result.err.c_str());
    return result.status == 0;
}

// Both sides made the same video and the same number of audio samples.
void CompareOnce(const Case& c) {
    fs::path ours = Directory() / (std::string(c.name) + "_writer.avi");
    fs::path theirs = Directory() / (std::string(c.name) + "_ffmpeg.avi");
    if (!WriteThroughWriter(c, ours) || !WriteThroughFfmpeg(c, theirs)) {
        std::printf("%s: a side failed to write\n", c.name);
        return;
    }
    auto a = velm::testsupport::framemd5(ours), b = velm::testsupport::framemd5(theirs);
    bool same_frames = a.size() == b.size();
    for (size_t i = 0; same_frames && i < a.size(); ++i)
        same_frames = a[i].md5 == b[i].md5;
    size_t samples_a = velm::testsupport::decoded_audio(ours, "s16le").size() / 4;
    size_t samples_b = velm::testsupport::decoded_audio(theirs, "s16le").size() / 4;
    std::printf("%s: %zu and %zu frames, framemd5 %s; %zu and %zu audio samples\n", c.name,
                a.size(), b.size(), same_frames ? "equal" : "DIFFERENT", samples_a, samples_b);
    fs::remove(ours);
    fs::remove(theirs);
}

void Run(benchmark::State& state, const Case& c, bool writer) {
    fs::path avi = Directory() / (std::string(c.name) + (writer ? "_w.avi" : "_f.avi"));
    for (auto _ : state) {
        bool ok = writer ? WriteThroughWriter(c, avi) : WriteThroughFfmpeg(c, avi);
        if (!ok)
            state.SkipWithError("the recording failed");
        state.PauseTiming();
        fs::remove(avi);
        state.ResumeTiming();
    }
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

std::string Name(const Case& c, bool writer) {
    return std::string(writer ? "writer/" : "ffmpeg/") + c.name;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("directory: %s\n", Directory().c_str());
    for (const Case& c : kCases)
        CompareOnce(c);
    for (const Case& c : kCases)
        for (bool writer : {true, false})
            benchmark::RegisterBenchmark(Name(c, writer).c_str(),
                                         [&c, writer](benchmark::State& s) { Run(s, c, writer); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Case& c : kCases)
        bench::print_ratio(reporter, (std::string(c.name) + ": writer / ffmpeg").c_str(),
                           Name(c, true), Name(c, false), "target <= 1.0");
    const double seconds = reporter.time(Name(kCases[0], true)) / 1e9;
    if (seconds > 0)
        std::printf("%-52s %8.3f  (%d frames of 1080 at %d fps; target >= 4)\n",
                    "RGB24: times real time", kFrames / double(kFps) / seconds, kFrames, kFps);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Directory(), ec);
    return 0;
}
