// AVI recording from the capture queue: against a writer double (format of the first record,
// numbering across counter wraps, audio, refused frames and starts), and with the real movie
// writer, judged by ffprobe and ffmpeg.
#include "capture_fixture.h"

#include <cstdio>
#include <mutex>

namespace velm::viewer::testing {
namespace {

namespace fs = std::filesystem;

// What the viewer asked of the movie writer.
struct WriterDouble {
    // What was passed along with one video or audio block; the bytes themselves are not kept.
    struct Block {
        UINT size;
        ULONGLONG time;
        ULONGLONG number;
    };
    // The writer's calls can come from the saving thread while the test looks at the results, so
    // both sides take this lock.
    std::mutex mutex;
    int width = 0, height = 0;
    double fps = 0;
    UINT pixel = 99, audio_bits = 99;
    std::u16string file;
    int starts = 0, stops = 0;
    std::vector<Block> frames, audio;
    HRESULT start_result = S_OK;
    // The default matches no index, so no frame is refused unless a test chooses one.
    size_t refused_frame = size_t(-1); // index of the frame answered with a time-out
    // The refused frame's bytes, to be compared with its buffer when the recording stops.
    const BYTE* refused_data = nullptr;
    // Taken at the moment of refusal, so that a later change to the buffer shows up as a
    // difference.
    std::vector<BYTE> refused_copy;
    bool refused_buffer_intact = false;
    // Ending a recording asks a question on the GUI thread first, as a slow writer's box does.
    bool box_on_stop = false;
    // Set once the box, if there was one, has been answered; it tells a finished stop from one
    // still waiting.
    bool stop_returned = false;
};

// The calls below capture nothing, so they reach the running test's WriterDouble through this
// pointer. It is valid only from the fixture's SetUp to the end of its TearDown.
WriterDouble* g_writer = nullptr;

// The entries fill MovieWriterCalls by position, so their order must follow its members. Those
// whose arguments matter to the tests note them under the lock.
const MovieWriterCalls kDoubleCalls = {
    [](int width, int height, double fps, const UINT* pixel, UINT* id) -> HRESULT {
        std::lock_guard lock(g_writer->mutex);
        g_writer->width = width;
        g_writer->height = height;
        g_writer->fps = fps;
        g_writer->pixel = *pixel;
        *id = 7;
        return S_OK;
    },
    [](UINT) {},
    [](UINT, UINT bits) -> HRESULT {
        std::lock_guard lock(g_writer->mutex);
        g_writer->audio_bits = bits;
        return S_OK;
    },
    [](UINT, const WCHAR*, BYTE*) -> HRESULT { return S_OK; },
    [](UINT, const WCHAR* name) -> HRESULT {
        std::lock_guard lock(g_writer->mutex);
        ++g_writer->starts;
        g_writer->file = name;
        return g_writer->start_result;
    },
    [](UINT, const void* data, UINT size, ULONGLONG time, ULONGLONG number) -> HRESULT {
        std::lock_guard lock(g_writer->mutex);
        g_writer->frames.push_back({size, time, number});
        // The frame was added just before, so size() - 1 is its own index and a refused frame is
        // counted among the frames too.
        if (g_writer->frames.size() - 1 != g_writer->refused_frame)
            return S_OK;
        g_writer->refused_data = static_cast<const BYTE*>(data);
        g_writer->refused_copy.assign(g_writer->refused_data, g_writer->refused_data + size);
        return MOVIE_E_TIMEOUT;
    },
    [](UINT, const void*, UINT size, ULONGLONG time, ULONGLONG number) -> HRESULT {
        std::lock_guard lock(g_writer->mutex);
        g_writer->audio.push_back({size, time, number});
        return S_OK;
    },
    [](UINT) -> HRESULT {
        // The flag is copied in a scope of its own so that the lock is free while the box is open.
        // Holding it would block every other user of the double until the box is answered.
        bool box = false;
        {
            std::lock_guard lock(g_writer->mutex);
            box = g_writer->box_on_stop;
        }
        if (box)
            MessageBoxW(nullptr, u"finishing", u"writer", MB_OK);
        std::lock_guard lock(g_writer->mutex);
        g_writer->stop_returned = true;
        ++g_writer->stops;
        // A hand-off that timed out may still be reading the picture.
        if (g_writer->refused_data)
            g_writer->refused_buffer_intact =
                std::equal(g_writer->refused_copy.begin(), g_writer->refused_copy.end(),
                           g_writer->refused_data);
        return S_OK;
    },
};

// Runs the viewer on a 576i50 signal with the movie writer replaced by WriterDouble, so the tests
// can check what would have been recorded.
class CaptureAviDouble : public CaptureTest {
protected:
    // The double is in place before the viewer starts, so no recording can reach the real writer.
    void SetUp() override {
        CaptureTest::SetUp();
        g_writer = &writer;
        SetMovieWriterCalls(&kDoubleCalls);
        start_on("576i50");
    }
    // The viewer goes first, because a recording that ends during shutdown still calls the double
    // through g_writer.
    void TearDown() override {
        CaptureTest::TearDown();
        g_writer = nullptr;
    }
    // Returns a copy made under the lock, so the caller can go on using it while the writer's
    // calls continue.
    template <class T> T locked(T WriterDouble::*member) {
        std::lock_guard lock(writer.mutex);
        return writer.*member;
    }
    std::vector<std::u16string> captions() {
        std::lock_guard lock(dialogs_->mutex);
        std::vector<std::u16string> found;
        for (const auto& box : dialogs_->message_boxes)
            found.push_back(box.caption);
        return found;
    }
    WriterDouble writer;
};

// Feeds video and audio whose frame numbers wrap at 16 bits and whose time stamps wrap at 32 bits,
// and expects the writer to get values that keep rising. The signal's settings are changed before
// the capture starts, since the first record fixes the format.
TEST_F(CaptureAviDouble, RecordsTheFirstFormatAndNumbersFramesAndAudioAcrossWraps) {
    CaptureModeOptions& avi = use(CAPTURE_AVI, IMAGE_TYPE_BMP, "clips/clip.avi");
    avi.SaveAudio = 1;
    ORVSDI_CameraData& camera = frame().m_Holder.m_CameraData;
    // An interlaced picture takes two fields, so the frame rate is half of this. The expected 29.0
    // rather than 29.5 shows that the division is done in whole numbers.
    camera.CameraStatus.Rate = 59;
    camera.CameraStatus.Mode = CAMERA_MODE_INTERLACED;
    camera.AudioSampleFormat = AUDIO_FORMAT_24BIT;
    toggle_capture();
    std::vector<BYTE> video = video_bytes();
    // 4800 bytes are 800 stereo samples of 3 bytes per channel. The second audio block claims 1000
    // samples, which would need 6000 bytes, and must still be passed on with the 4800 it has.
    std::vector<BYTE> audio(4800);
    feed(video, CAPTURE_KIND_VIDEO, 0xFFFE, 0xFFFFFFF0);
    feed(audio, CAPTURE_KIND_AUDIO, 0xFFFF, 0xFFFFFFF8, 800);
    feed(video, CAPTURE_KIND_VIDEO, 0xFFFF, 0xFFFFFFFF);
    feed(video, CAPTURE_KIND_VIDEO, 1, 5);
    feed(audio, CAPTURE_KIND_AUDIO, 1, 6, 1000); // more samples than the block holds
    // A later block of another geometry is not handed to the recording.
    camera.CameraStatus.Width = 1280;
    camera.CameraStatus.Height = 720;
    std::vector<BYTE> larger = video_bytes();
    feed(larger, CAPTURE_KIND_VIDEO, 2, 7);
    toggle_capture();
    // The file name in the options moving on to clip1.avi is the sign that the recording to
    // clip.avi has ended.
    ASSERT_TRUE(pump_until([&] { return wide(avi.FileName) == wide(out() / "clips/clip1.avi"); }));
    ASSERT_TRUE(pump_until([&] { return !message_texts().empty(); }));
    EXPECT_EQ(message_texts(), (std::vector<std::u16string>{u"1 frames could not be written."}));

    // Held to the end of the test, so the fields are read directly; calling locked() here would
    // lock the same mutex twice.
    std::lock_guard lock(writer.mutex);
    EXPECT_EQ(writer.width, 720);
    EXPECT_EQ(writer.height, -576); // RGB rows top-down
    EXPECT_EQ(writer.fps, 29.0);
    EXPECT_EQ(writer.pixel, UINT(MOVIE_PIXEL_RGB24));
    EXPECT_EQ(writer.audio_bits, 24u);
    EXPECT_EQ(writer.file, wide(out() / "clips/clip.avi"));
    EXPECT_TRUE(fs::is_directory(out() / "clips"));
    // After 0xFFFF the frame number 1 counts as 0x10001, and after 0xFFFFFFFF the stamp 5 counts
    // as 2^32 + 5. The writer gets times as ten times the stamp.
    const ULONGLONG wrap = 1ull << 32;
    ASSERT_EQ(writer.frames.size(), 3u);
    const ULONGLONG numbers[] = {0xFFFE, 0xFFFF, 0x10001};
    const ULONGLONG times[] = {0xFFFFFFF0ull * 10, 0xFFFFFFFFull * 10, (wrap + 5) * 10};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(writer.frames[i].size, 720u * 3 * 576);
        EXPECT_EQ(writer.frames[i].number, numbers[i]);
        EXPECT_EQ(writer.frames[i].time, times[i]);
    }
    ASSERT_EQ(writer.audio.size(), 2u);
    EXPECT_EQ(writer.audio[0].size, 4800u);
    EXPECT_EQ(writer.audio[0].number, 0xFFFFu);
    EXPECT_EQ(writer.audio[0].time, 0xFFFFFFF8ull * 10);
    EXPECT_EQ(writer.audio[1].size, 4800u);
    EXPECT_EQ(writer.audio[1].number, 0x10001u);
    EXPECT_EQ(writer.audio[1].time, (wrap + 6) * 10);
    EXPECT_EQ(writer.stops, 1);
}

// Checks that a time-out from the writer ends the capture with a single box, however many frames
// are still waiting.
TEST_F(CaptureAviDouble, ARefusedFrameBoxesOnceStopsTheCaptureAndDropsTheQueue) {
    use(CAPTURE_AVI, IMAGE_TYPE_BMP, "clip.avi");
    writer.refused_frame = 1;
    toggle_capture();
    // Six frames are fed but only two may reach the writer: frame 0 is accepted, frame 1 is
    // refused, and frames 2 to 5 have to be dropped.
    for (int i = 0; i < 6; ++i) {
        std::vector<BYTE> video = video_bytes(BYTE(i));
        feed(video, CAPTURE_KIND_VIDEO, DWORD(i), DWORD(i));
    }
    ASSERT_TRUE(pump_until([&] { return !message_texts().empty() && !panel().IsCapturing(); }));
    // The writer's stop is waited for separately, since the box and the end of the capture do not
    // show that it has been called.
    ASSERT_TRUE(pump_until([&] { return locked(&WriterDouble::stops) == 1; }));
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(message_texts(), (std::vector<std::u16string>{u"AVI Writer timeout"}));
    EXPECT_EQ(captions(), (std::vector<std::u16string>{u"AVI Error!"}));
    {
        std::lock_guard lock(dialogs_->mutex);
        EXPECT_EQ(dialogs_->message_boxes[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
        EXPECT_EQ(dialogs_->message_boxes[0].owner, frame().m_hWnd);
    }
    EXPECT_EQ(locked(&WriterDouble::frames).size(), 2u);
    // The refused frame's buffer must be neither freed nor reused before the writer has stopped.
    EXPECT_TRUE(locked(&WriterDouble::refused_buffer_intact));
}

TEST_F(CaptureAviDouble, ARecordingThatCannotStartBoxesOnceAndStopsTheCapture) {
    use(CAPTURE_AVI, IMAGE_TYPE_BMP, "clip.avi");
    // The box is expected to show a code like this one as a hexadecimal number.
    writer.start_result = HRESULT(0x80001234);
    toggle_capture();
    for (int i = 0; i < 4; ++i) {
        std::vector<BYTE> video = video_bytes(BYTE(i));
        feed(video, CAPTURE_KIND_VIDEO, DWORD(i), DWORD(i));
    }
    ASSERT_TRUE(pump_until([&] { return !message_texts().empty() && !panel().IsCapturing(); }));
    ASSERT_TRUE(wait_queue_empty());
    EXPECT_EQ(message_texts(), (std::vector<std::u16string>{u"Unknown Error: 0x80001234"}));
    // Four frames were fed, yet the failed start must not be tried again for the later ones.
    EXPECT_EQ(locked(&WriterDouble::starts), 1);
    EXPECT_TRUE(locked(&WriterDouble::frames).empty());
}

// Closes the viewer during a recording whose end needs an answer from the GUI thread. If closing
// waited without serving messages, the two threads would wait for each other forever.
TEST_F(CaptureAviDouble, ClosingWaitsForTheSavingThreadServingItsMessages) {
    use(CAPTURE_AVI, IMAGE_TYPE_BMP, "clip.avi");
    toggle_capture();
    std::vector<BYTE> video = video_bytes();
    feed(video);
    // Once a frame has arrived the recording is certainly open, so closing has to end it.
    ASSERT_TRUE(pump_until([&] { return locked(&WriterDouble::frames).size() == 1; }));
    {
        std::lock_guard lock(writer.mutex);
        writer.box_on_stop = true;
    }
    close();
    // Checked straight after close() without pumping, so closing itself must have waited for the
    // writer's stop.
    EXPECT_TRUE(locked(&WriterDouble::stop_returned));
    EXPECT_EQ(message_texts(), (std::vector<std::u16string>{u"finishing"}));
}

// The real movie writer, its file read back by ffprobe and ffmpeg.
class CaptureAviFile : public CaptureTest {
protected:
    // Returns the command's standard output byte for byte, zeros included, as raw pictures need.
    // If the command cannot be started the result is empty and the comparisons fail.
    static std::string run(const std::string& command) {
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                output.append(buffer, n);
            pclose(pipe);
        }
        return output;
    }
    // With -count_frames ffprobe decodes the stream and counts what it really finds. The lines
    // come back in ffprobe's own order, not in that of the entries asked for.
    std::string probe(const fs::path& file, const std::string& stream, const std::string& entries) {
        return run("ffprobe -v error -count_frames -select_streams " + stream +
                   " -show_entries stream=" + entries + " -of default=nw=1 '" + file.string() +
                   "'");
    }
    std::string first_frame(const fs::path& file, const char* pix_fmt) {
        return run("ffmpeg -v error -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt " +
                   pix_fmt + " -");
    }
    // Records frames (and audio blocks of 960 stereo samples) and waits for the file's end.
    fs::path record(unsigned frames, bool audio) {
        CaptureModeOptions& avi = use(CAPTURE_AVI, IMAGE_TYPE_BMP, "clip.avi");
        avi.SaveAudio = audio;
        toggle_capture();
        // 960 samples of two channels at 3 bytes each, the layout the audio size check below
        // relies on.
        std::vector<BYTE> block(960 * 6);
        for (unsigned i = 0; i < frames; ++i) {
            std::vector<BYTE> video = video_bytes(BYTE(i));
            // Each frame has its own seed, so a wrong first frame in the file would show in its
            // bytes.
            feed(video, CAPTURE_KIND_VIDEO, i, i * 40000);
            if (audio)
                feed(block, CAPTURE_KIND_AUDIO, i, i * 40000, 960);
        }
        toggle_capture();
        EXPECT_TRUE(pump_until([&] { return wide(avi.FileName) == wide(out() / "clip1.avi"); }));
        return out() / "clip.avi";
    }
};

TEST_F(CaptureAviFile, RgbRecordingHasEveryFrameAtTheSignalsRateTopDownWithItsAudio) {
    start_on("1080i50");
    // The field rate a running board measures (a stepped one measures none).
    frame().m_Holder.m_CameraData.CameraStatus.Rate = 50;
    const fs::path file = record(8, true);
    EXPECT_EQ(probe(file, "v:0", "nb_read_frames,r_frame_rate,width,height"),
              "width=1920\nheight=1080\nr_frame_rate=25/1\nnb_read_frames=8\n");
    EXPECT_EQ(probe(file, "a:0", "sample_rate,channels"), "sample_rate=48000\nchannels=2\n");
    // Every block's 960 samples of 6 bytes.
    const std::string sizes = run("ffprobe -v error -select_streams a:0 -show_entries "
                                  "packet=size -of csv=p=0 '" +
                                  file.string() + "'");
    // Only the sum matters, as the blocks may be split into packets differently: 8 blocks of 5760
    // bytes make 46080.
    size_t bytes = 0;
    for (size_t at = 0; at < sizes.size();) {
        size_t end = sizes.find('\n', at);
        bytes += std::stoul(sizes.substr(at, end - at));
        at = end == std::string::npos ? sizes.size() : end + 1;
    }
    EXPECT_EQ(bytes, 8u * 960 * 6);
    expect_picture(first_frame(file, "bgr24"), video_bytes(0));
}

// The pixel format is set before recording because video_bytes sizes its blocks by it. The frame
// is read back in the same format, so no colour conversion can blur the comparison.
TEST_F(CaptureAviFile, YCrCbRecordingKeepsTheFramesBytesAsYuy2) {
    start_on("1080i50");
    frame().m_Holder.m_CameraData.CameraStatus.Rate = 50;
    frame().m_Holder.m_CameraData.PixelFormat = PIXEL_FORMAT_YCRCB_16BIT;
    const fs::path file = record(3, false);
    EXPECT_EQ(probe(file, "v:0", "nb_read_frames,pix_fmt"), "pix_fmt=yuyv422\nnb_read_frames=3\n");
    expect_picture(first_frame(file, "yuyv422"), video_bytes(0));
}

} // namespace
} // namespace velm::viewer::testing
