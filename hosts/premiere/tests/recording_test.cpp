// VelmRecorder.so loaded by the simulated host and recording from stepped boards through the
// real movie writer; the files are judged by the FFmpeg tools.
#include "recorder_fixture.h"

#include "velm/audio/recording.h"
#include "velm/testsupport/avi_judge.h"
#include "velm/sim/stamp.h"
#include "velm/ui/dialog_service.h"
#include "velm/ui/modal_hook.h"
#include "velm/ui/surface.h"
#include "velm/win32/text.h"

#include <ORVSDI.h>
#include <mmreg.h>

#include <cmath>
#include <optional>
#include <set>

namespace recorder_test {
namespace {

using velm::premierehost::AudioChoice;
using velm::premierehost::VideoChoice;
using velm::testsupport::decoded_audio;
using velm::testsupport::probe;
using velm::testsupport::run_process;

constexpr int kIdAudioList = 1003;
constexpr int kIdOutputList = 1008;
constexpr int kIdFormat = 1177;
constexpr int kIdLocked = 1184;
constexpr int kIdAudioPresent = 1188;

const velm::testsupport::ProbedStream* stream(const velm::testsupport::Probe& p,
                                              const std::string& type) {
    for (const auto& s : p.streams)
        if (s.codec_type == type)
            return &s;
    return nullptr;
}

// The file's frames decoded by ffmpeg into packed images of `pix_fmt`.
std::vector<std::string> raw_frames(const std::filesystem::path& avi, const std::string& pix_fmt,
                                    size_t frame_bytes) {
    const auto r = run_process(
        {"ffmpeg", "-v", "error", "-i", avi.string(), "-f", "rawvideo", "-pix_fmt", pix_fmt, "-"});
    std::vector<std::string> frames;
    for (size_t at = 0; r.status == 0 && at + frame_bytes <= r.out.size(); at += frame_bytes)
        frames.push_back(r.out.substr(at, frame_bytes));
    return frames;
}

// The preview window's picture as packed BGR rows.
std::string shown_bgr(HWND window) {
    std::string bgr;
    auto surface = velm::ui::surface_of(window);
    if (!surface)
        return bgr;
    std::lock_guard lock(surface->mutex());
    const QImage& image = surface->image();
    bgr.reserve(size_t(image.width()) * image.height() * 3);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            bgr += {char(qBlue(line[x])), char(qGreen(line[x])), char(qRed(line[x]))};
    }
    return bgr;
}

// The frame number stamped into the 1280 x 720 picture the preview shows.
std::optional<uint32_t> shown_stamp(HWND window) {
    const std::string bgr = shown_bgr(window);
    return velm::sim::read_frame_stamp(bgr.data(), bgr.size(),
                                       velm::sim::RawLayout{2, 1280, 720, false, 0});
}

std::u16string item_text(HWND dialog, int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

// Steps one frame before each capture step of the session, and notes what the player had played
// when the recording's steps began and ended.
struct SteppedRecording {
    size_t played_at_start = 0, played_at_stop = 0;
    unsigned stepped = 0;
    std::optional<unsigned> frames_limit; // steps after which no more frames come
};

class RecordingTest : public RecorderTest {
protected:
    void drive(SessionOptions& o, std::vector<SteppedRecording>& recordings) {
        recordings.resize(o.files.size());
        o.at = [this, &recordings](Stage stage, size_t index) {
            SteppedRecording& r = recordings[index];
            if (stage == Stage::before_step) {
                if (r.stepped == 0)
                    r.played_at_start = played_bytes();
                if (r.frames_limit && r.stepped >= *r.frames_limit)
                    return;
                step(1);
                ++r.stepped;
            } else if (stage == Stage::before_stop) {
                r.played_at_stop = played_bytes();
            }
        };
    }
};

// YUY2 with 24-bit audio (the defaults), and RGB24 with 16-bit audio chosen in the options
// dialog: every frame stepped while recording is in the file at the input's rate, with every
// audio sample the player got meanwhile; RGB rows are stored bottom-up.
TEST_F(RecordingTest, RecordsTheFramesAndSamplesOfTheRecording) {
    const struct {
        const char* name;
        std::optional<VideoChoice> video;
        std::optional<AudioChoice> audio;
        std::string sample_format; // decoded
        unsigned sample_bytes;     // both channels, as played
    } cases[] = {
        {"yuy2", std::nullopt, std::nullopt, "s24le", 6},
        {"rgb24", VideoChoice::rgb24, AudioChoice::bits16, "s16le", 4},
    };
    constexpr unsigned kFrames = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velm::audio::use_recording_sink(true);
        boot({stepped_board("576i50", velm::sim::Pattern::ramp)});
        auto o = options({file(std::string(c.name) + ".avi")});
        o.frames = kFrames;
        o.video = c.video;
        o.audio = c.audio;
        std::vector<SteppedRecording> recordings;
        drive(o, recordings);
        {
            Session session(o);
            ASSERT_TRUE(session.run()) << session.report().text();
            EXPECT_EQ(session.report().recordings[0].steps, int32_t(kFrames));
            EXPECT_EQ(session.report().options_block[0].value_or(0), c.video ? 1 : 0);
        }
        const WAVEFORMATEX played = velm::audio::recorded_format();
        EXPECT_EQ(played.nBlockAlign, c.sample_bytes);
        if (c.audio == AudioChoice::bits16) {
            EXPECT_EQ(played.wFormatTag, WAVE_FORMAT_PCM);
        }

        const auto avi = path(o.files[0]);
        const auto p = probe(avi);
        ASSERT_TRUE(p.ok) << p.error;
        const auto* video = stream(p, "video");
        const auto* audio = stream(p, "audio");
        ASSERT_TRUE(video && audio);
        EXPECT_EQ(video->nb_frames, long(kFrames));
        EXPECT_EQ(video->r_frame_rate, "25/1");
        EXPECT_EQ(video->width, 720);
        EXPECT_EQ(video->height, 576);
        EXPECT_EQ(audio->sample_rate, 48000);
        EXPECT_EQ(audio->channels, 2);
        const size_t samples =
            (recordings[0].played_at_stop - recordings[0].played_at_start) / c.sample_bytes;
        // Stepped frames of 1920 samples and blocks of 2000: as many blocks as frames' worth,
        // within one.
        EXPECT_LE(std::abs(double(samples) / 2000 - kFrames * 1920.0 / 2000), 1.0) << samples;
        const size_t decoded_bytes = c.sample_format == "s24le" ? 6 : 4;
        EXPECT_EQ(decoded_audio(avi, c.sample_format).size() / decoded_bytes, samples);

        // The ramp's luma grows downwards: a frame stored top-down would show it shrinking.
        const auto frames = raw_frames(avi, "gray", 720 * 576);
        ASSERT_EQ(frames.size(), size_t(kFrames));
        EXPECT_LT(uint8_t(frames[0][100 * 720 + 8]), uint8_t(frames[0][200 * 720 + 8]));

        for (std::u16string_view line : {u"DllMain", u"DLL_PROCESS_ATTACH", u"DLL_PROCESS_DETACH"})
            EXPECT_TRUE(debugger_.contains(line)) << velm::win32::to_utf8(line);
    }
}

// The dialog offers "24 bits" first and shows the input; Cancel keeps the choices, Ok takes them.
TEST_F(RecordingTest, TheOptionsDialogKeepsTheChoicesOnCancel) {
    boot();
    Session session(options());
    ASSERT_TRUE(session.load());
    ASSERT_EQ(session.startup(), REC_STARTUP_READY);
    ASSERT_EQ(session.open(), 0);
    struct Seen {
        std::vector<std::u16string> audio, output;
        std::u16string format, locked, present;
    } seen;
    const auto look_and = [&](bool ok) {
        return [&seen, ok](HWND dialog) {
            seen.audio = velm::premierehost::combo_items(GetDlgItem(dialog, kIdAudioList));
            seen.output = velm::premierehost::combo_items(GetDlgItem(dialog, kIdOutputList));
            seen.format = item_text(dialog, kIdFormat);
            seen.locked = item_text(dialog, kIdLocked);
            seen.present = item_text(dialog, kIdAudioPresent);
            if (ok)
                velm::premierehost::options_chooser(VideoChoice::rgb24,
                                                    AudioChoice::bits16)(dialog);
            else
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        };
    };
    const struct {
        bool ok;
        int32_t video, audio;
    } steps[] = {{false, 0, 0}, {true, 1, 1}, {false, 1, 1}};
    for (const auto& s : steps) {
        velm::ui::set_modal_hook(look_and(s.ok));
        EXPECT_EQ(session.show_options(), 0);
        velm::ui::set_modal_hook({});
        EXPECT_EQ(session.report().options_block[0], s.video);
        EXPECT_EQ(session.report().options_block[1], s.audio);
    }
    EXPECT_EQ(seen.audio, (std::vector<std::u16string>{u"24 bits", u"16 bits"}));
    EXPECT_EQ(seen.output, (std::vector<std::u16string>{u"YUY2", u"RGB24"}));
    EXPECT_EQ(seen.format, u"1080i@50");
    EXPECT_EQ(seen.locked, u"Yes");
    EXPECT_EQ(seen.present, u"Yes");
    // The host's own block, and no dialog when the host says so.
    EXPECT_EQ(session.show_options(true), 0);
    EXPECT_EQ(session.report().options_block[0], 0);
}

// Frames stepped between two recordings are in neither file; each file holds the frames of its
// own recording, by the numbers the card stamps into them.
TEST_F(RecordingTest, FramesBetweenRecordingsAreInNeitherFile) {
    boot({stepped_board("720p50")});
    auto o = options({file("a.avi"), file("b.avi")});
    o.frames = 3;
    o.preview_width = 1280;
    o.preview_height = 720;
    HWND preview = nullptr;
    std::optional<uint32_t> last; // the stamp of the last frame stepped, from the preview
    // The grab thread has handled stepped frames once the preview shows the last of them.
    const auto step_shown = [&](unsigned frames) {
        step(frames);
        if (last)
            *last += frames;
        ASSERT_TRUE(wait_until([&] {
            const auto shown = shown_stamp(preview);
            return shown && (!last || *shown == *last);
        }));
        last = shown_stamp(preview);
    };
    o.at = [&](Stage stage, size_t recording) {
        if (stage == Stage::streams_started) {
            step_shown(1);
        } else if (stage == Stage::before_step) {
            step(1);
            ++*last;
        } else if (stage == Stage::recording_done && recording == 0) {
            step_shown(4);
        }
    };
    {
        Session session(o);
        preview = session.capture_window();
        ASSERT_TRUE(session.run()) << session.report().text();
    }
    ASSERT_TRUE(last);
    const uint32_t first = *last - 10; // the frame stepped before the first recording
    std::vector<std::vector<uint32_t>> stamps;
    for (const auto& f : o.files) {
        stamps.emplace_back();
        velm::sim::RawLayout layout{1, 1280, 720, false, 0};
        for (const auto& frame : raw_frames(path(f), "yuyv422", 1280 * 720 * 2))
            stamps.back().push_back(
                velm::sim::read_frame_stamp(frame.data(), frame.size(), layout).value_or(0));
    }
    EXPECT_EQ(stamps[0], (std::vector<uint32_t>{first + 1, first + 2, first + 3}));
    EXPECT_EQ(stamps[1], (std::vector<uint32_t>{first + 8, first + 9, first + 10}));
}

// Recording audio alone from a board without embedded audio: the box over the preview window,
// and the preparation answers 2.
TEST_F(RecordingTest, AudioOnlyWithoutAudioShowsTheBox) {
    auto board = stepped_board();
    board.audio = velm::sim::AudioContent::none;
    boot({board});
    auto service = std::make_shared<velm::ui::RecordingDialogService>();
    velm::ui::set_dialog_service(service);
    auto o = options({file("a.avi")});
    o.record_video = false;
    {
        Session session(o);
        ASSERT_TRUE(session.load());
        ASSERT_EQ(session.startup(), REC_STARTUP_READY);
        EXPECT_EQ(+session.report().info->can_audio, 0);
        ASSERT_EQ(session.open(), 0);
        ASSERT_EQ(session.preview_window(), 0);
        ASSERT_EQ(session.start_streams(), 0);
        EXPECT_EQ(session.prep_record(o.files[0]), 2);
        std::lock_guard lock(service->mutex);
        ASSERT_EQ(service->message_boxes.size(), 1u);
        EXPECT_EQ(service->message_boxes[0].text, u"This card doesn't support audio");
        EXPECT_EQ(service->message_boxes[0].caption, u"Error");
        EXPECT_EQ(service->message_boxes[0].owner, session.capture_window());
    }
    velm::ui::set_dialog_service(nullptr);
}

// The preview shows the last frame as the SDK decodes it: the RGB24 file's last frame.
TEST_F(RecordingTest, ThePreviewShowsTheLastFrame) {
    boot({stepped_board("576i50")});
    auto o = options({file("a.avi")});
    o.frames = 2;
    o.video = VideoChoice::rgb24;
    o.preview_width = 720;
    o.preview_height = 576;
    std::vector<SteppedRecording> recordings;
    drive(o, recordings);
    std::string shown;
    {
        Session session(o);
        ASSERT_TRUE(session.run()) << session.report().text();
        shown = shown_bgr(session.capture_window());
    }
    const auto frames = raw_frames(path(o.files[0]), "bgr24", 720 * 576 * 3);
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(shown.size(), 720u * 576 * 3);
    EXPECT_TRUE(frames.back() == shown);
    EXPECT_FALSE(frames.front() == shown);
}

// A capture step that gets no frame gives up; the stop still finishes a file ffprobe reads.
TEST_F(RecordingTest, AStepWithoutAFrameEndsTheRecordingWithAReadableFile) {
    boot({stepped_board("576i50")});
    auto o = options({file("a.avi")});
    o.frames = 5;
    std::vector<SteppedRecording> recordings;
    recordings.resize(1);
    recordings[0].frames_limit = 3;
    drive(o, recordings);
    {
        Session session(o);
        EXPECT_FALSE(session.run()); // the step that got no frame is a failure for the host
        EXPECT_EQ(session.report().recordings[0].steps, 3);
        EXPECT_EQ(session.report().memory_left.blocks, 0u);
    }
    const auto p = probe(path(o.files[0]));
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_TRUE(stream(p, "video"));
    EXPECT_EQ(stream(p, "video")->nb_frames, 3);
    EXPECT_EQ(velm::testsupport::decode_errors(path(o.files[0])), "");
}

// Another grabber holds the video port: the start answers 3 and gives the audio port back; once
// the port is free, the next start takes both.
TEST_F(RecordingTest, AStartRefusedForTheVideoPortIsUndoneAndRetried) {
    boot();
    ORVSDI_HGRABBER other = ORVSDI_Init();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(ORVSDI_GetDMAAccess(other, 0), ORVSDI_STATUS_OK);
    {
        Session session(options());
        ASSERT_TRUE(session.load());
        ASSERT_EQ(session.startup(), REC_STARTUP_READY);
        ASSERT_EQ(session.open(), 0);
        EXPECT_EQ(session.start_streams(), 3);
        EXPECT_EQ(ORVSDI_GetDMAAccess(other, 1), ORVSDI_STATUS_OK);
        ORVSDI_ReleaseDMAAccess(other, 1);
        ORVSDI_ReleaseDMAAccess(other, 0);
        EXPECT_EQ(session.start_streams(), 0);
        EXPECT_NE(ORVSDI_GetDMAAccess(other, 0), ORVSDI_STATUS_OK);
        EXPECT_NE(ORVSDI_GetDMAAccess(other, 1), ORVSDI_STATUS_OK);
        EXPECT_EQ(session.close(), 0);
        EXPECT_EQ(ORVSDI_GetDMAAccess(other, 0), ORVSDI_STATUS_OK);
        ORVSDI_ReleaseDMAAccess(other, 0);
    }
    ORVSDI_Done(other);
}

} // namespace
} // namespace recorder_test
