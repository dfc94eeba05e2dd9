// Recording into AVI files through velm-dshow-capture's graph library, each video type with
// 16- and 24-bit audio, judged by the FFmpeg tools; and the program itself on a free-running
// board.
#include "capture_fixture.h"
#include "capture_graph.h"

#include "velm/testsupport/avi_judge.h"

#include <cstdlib>

namespace {

using velm::testsupport::probe;
using velm::testsupport::run_process;

using AviCaptureTest = CaptureTest;

// The driver's module as the kernel layer of another process finds it in the build tree.
void set_driver_path() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\VELMKD", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string path = VELMKD_PATH;
    const std::u16string wide(path.begin(), path.end());
    // A REG_SZ size is in bytes and includes the terminator: a path of 10 characters is stored as
    // 22 bytes.
    RegSetValueExW(key, u"ImagePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   DWORD((wide.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
}

// Runs eight recordings, four video types by two audio depths, each on a newly booted machine and
// into the same file name. The graph's own count is checked first, then what the probe finds in
// the finished file.
TEST_F(AviCaptureTest, EachVideoTypeWithEachAudioDepth) {
    const struct {
        int caps;
        const char* pix_fmt;
    } videos[] = {{0, "yuyv422"}, {1, "bgr24"}, {2, "uyvy422"}, {3, "bgra"}};
    for (const auto& video : videos) {
        for (int bits : {16, 24}) {
            SCOPED_TRACE(std::to_string(video.caps) + " " + std::to_string(bits));
            boot({BoardSpec{"720p50"}});
            velm::dshow::capture::CaptureOptions options;
            options.video = u"Velmora Capture Video";
            options.audio = u"Velmora Capture Audio";
            options.video_caps = video.caps;
            options.audio_bits = bits;
            options.output = home_.path() / "capture.avi";
            {
                // The graph lives in its own scope so that it is gone, and its file closed, before
                // the file is probed and the machine is shut down.
                velm::dshow::capture::CaptureGraph graph;
                std::string error;
                ASSERT_EQ(graph.Build(options, error), S_OK) << error;
                ASSERT_EQ(graph.Run(), S_OK);
                // Half a second of card time: 25 frames and the audio blocks it holds, each
                // frame taken before the next.
                for (uint64_t n = 1; n <= 25; ++n) {
                    // Waiting for frame n before stepping to n + 1 keeps the recorder from falling
                    // behind, which is what allows an exact count of 25 below.
                    step(1);
                    ASSERT_TRUE(graph.Wait(n, 30));
                }
                ASSERT_EQ(graph.Stop(), S_OK);
                EXPECT_EQ(graph.Counts().delivered, 25);
            }
            const auto file = probe(options.output);
            ASSERT_TRUE(file.ok) << file.error;
            ASSERT_EQ(file.streams.size(), 2u);
            const auto& v = file.streams[0];
            EXPECT_EQ(v.codec_type, "video");
            EXPECT_EQ(v.width, 1280);
            EXPECT_EQ(v.height, 720);
            EXPECT_EQ(v.pix_fmt, video.pix_fmt);
            EXPECT_EQ(v.r_frame_rate, "50/1");
            EXPECT_EQ(v.nb_frames, 25);
            const auto& a = file.streams[1];
            EXPECT_EQ(a.codec_type, "audio");
            EXPECT_EQ(a.codec_name, bits == 16 ? "pcm_s16le" : "pcm_s24le");
            EXPECT_EQ(a.sample_rate, 48000);
            EXPECT_EQ(a.channels, 2);
            // Half a second at 48000 Hz is 24000 samples, or twelve blocks of 2000. The last
            // blocks may not have reached the file when the graph stops, so ten are enough, but a
            // block must never be cut.
            EXPECT_GE(a.nb_frames, 10 * 2000);
            EXPECT_EQ(a.nb_frames % 2000, 0);
            machine_.shutdown();
            CoFreeUnusedLibraries();
        }
    }
}

TEST_F(AviCaptureTest, TheProgramRecordsWhatItPrints) {
    // Its own process, on a free-running board: the machine comes from VELMORA_SIM.
    setenv("VELMORA_SIM", "mode=free standard=1080i50", 1);
    // The child process inherits these variables, so they have to be set before it is started.
    setenv("VELMORA_KERNEL_LIBRARY", VELM_KERNEL_LIBRARY, 1);
    setenv("VELMORA_SIM_LIBRARY", VELM_SIM_LIBRARY, 1);
    set_driver_path();
    const std::string avi = (home_.path() / "program.avi").string();
    const auto run = run_process({VELM_DSHOW_CAPTURE, "--frames", "10", "--output", avi});
    // Cleared before the first assertion on the run, so that a failure cannot leave them set for
    // later tests in this process.
    unsetenv("VELMORA_SIM");
    unsetenv("VELMORA_KERNEL_LIBRARY");
    unsetenv("VELMORA_SIM_LIBRARY");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string prefix = "video frames delivered: ";
    const size_t at = run.out.find(prefix);
    ASSERT_NE(at, std::string::npos) << run.out;
    // atol stops at the first character that is not a digit, so whatever follows the number does
    // not matter.
    const long printed = std::atol(run.out.c_str() + at + prefix.size());
    // The board runs on its own clock and may deliver more than the 10 frames asked for before the
    // program stops. The file is therefore compared with the printed count and not with 10.
    EXPECT_GE(printed, 10);
    const auto file = probe(avi);
    ASSERT_TRUE(file.ok) << file.error;
    ASSERT_EQ(file.streams.size(), 2u);
    EXPECT_EQ(file.streams[0].nb_frames, printed);
    EXPECT_EQ(file.streams[0].width, 1920);
    EXPECT_EQ(file.streams[1].nb_frames % 2000, 0);
}

} // namespace
