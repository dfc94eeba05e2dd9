// The recorder's parts linked into the test with a fake movie writer: what it writes into the
// host's records and registry, its instance, and what the writer and the wave-out player get from
// the grab callbacks, crafted records among them.
#include "fake_movie_maker.h"
#include "recorder_fixture.h"

#include "recorder/recorder.h"

#include "TalMovieMaker.h"

#include "velm/audio/recording.h"
#include "velm/win32/text.h"

#include <cstring>
#include <optional>
#include <vector>

namespace recorder_test {
namespace {

std::optional<DWORD> fps_value(const std::u16string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, size = sizeof value, type = 0;
    const LSTATUS status =
        RegQueryValueExW(handle, u"FPS", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value;
}

class RecordsTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        std::lock_guard guard(fake_movie_maker().lock);
        fake_movie_maker().calls.clear();
        fake_movie_maker().refuse_init = false;
    }
};

// A 1080-line interlaced input at rate 60 is 30 frames a second everywhere; the key depends on
// the host's interface version.
TEST_F(RecordsTest, StartupReportsTheInputUnderTheKeyOfTheInterfaceVersion) {
    boot({stepped_board("1080i60")});
    const struct {
        int32_t version;
        std::u16string key;
    } cases[] = {
        {11, u"Software\\Adobe\\Premiere Pro\\5.5\\PluginCache.64\\VelmRecorder.prm"},
        {6, u"Software\\Adobe\\Premiere Pro\\2.0\\PluginCache\\VelmRecorder.prm"},
        {8, u"Software\\Adobe\\Premiere Pro\\VelmRecorder.prm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto o = options();
        o.interface_version = c.version;
        Session session(o);
        ASSERT_TRUE(session.load());
        EXPECT_EQ(session.startup(), REC_STARTUP_READY);
        EXPECT_EQ(fps_value(c.key), 30u);
        const RecInfo& info = *session.report().info;
        EXPECT_EQ(+info.fps, 30);
        EXPECT_EQ(+info.module_version, 11);
        EXPECT_EQ(+info.class_id, 0x56495641u); // "VIVA"
        EXPECT_EQ(+info.can_video, 1);
        EXPECT_EQ(+info.can_audio, 1);
        EXPECT_EQ(+info.packed_size, 1920 * 65536 + 1080);
        EXPECT_EQ(std::u16string(info.name), u"Velmora");
        EXPECT_STREQ(info.class_guid, "E37F179A-C26D-4544-BEC2-847DD7B280BF");
        EXPECT_EQ(session.open(), 0);
        EXPECT_EQ(session.format_report(), 0);
        EXPECT_EQ(+session.report().format->fps_x100, 3000);
        EXPECT_EQ(+session.report().format->sample_rate, 48000);
        EXPECT_EQ(session.frame_rate(), 0);
        EXPECT_EQ(+session.report().rate->fps, 30);
        EXPECT_EQ(session.close(), 0);
        EXPECT_EQ(session.shutdown(), 0);
    }
}

TEST_F(RecordsTest, WithoutABoardStartupAndOpenAnswerFour) {
    boot({});
    Session session(options());
    ASSERT_TRUE(session.load());
    EXPECT_EQ(session.startup(), 4);
    EXPECT_EQ(+session.report().info->can_video, 0);
    EXPECT_EQ(+session.report().info->can_audio, 0);
    EXPECT_EQ(session.open(), 4);
    EXPECT_EQ(session.instance(), nullptr);
    EXPECT_EQ(session.shutdown(), 0);
    session.finish();
    EXPECT_EQ(session.report().memory_left.blocks, 0u);
}

// The instance is the host's memory with the marker; the suite is held from the open to the
// close; every callback comes on the host's thread with the host's context.
TEST_F(RecordsTest, OpenAndCloseHoldTheSuiteAndFreeTheInstance) {
    boot();
    Session session(options());
    ASSERT_TRUE(session.load());
    ASSERT_EQ(session.startup(), REC_STARTUP_READY);
    ASSERT_EQ(session.open(), 0);
    const RecInstance* instance = session.instance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(+instance->marker, REC_INSTANCE_MARKER);
    EXPECT_EQ(+instance->interface_version, 11);
    EXPECT_EQ(+instance->width, 1920);
    EXPECT_EQ(+instance->height, 1080);
    EXPECT_NE(instance->block, nullptr);
    EXPECT_NE(instance->error_suite, nullptr);
    EXPECT_EQ(session.services().calls().suites_held, 1);
    EXPECT_EQ(session.services().outstanding().blocks, 2u); // the instance and its block
    EXPECT_EQ(session.services().calls().last_size.rate[1], 25);
    EXPECT_EQ(session.setup_info(), 0);
    EXPECT_STREQ(session.report().setup->name, "Settings");
    // The options' block from the host's memory: none to be had is 6, as at the open.
    session.services().refuse_allocations(true);
    EXPECT_EQ(session.show_options(true), 6);
    session.services().refuse_allocations(false);
    EXPECT_EQ(session.show_options(true), 0);
    EXPECT_EQ(session.close(), 0);
    EXPECT_EQ(session.shutdown(), 0);
    session.finish();
    const auto& report = session.report();
    EXPECT_EQ(report.host_calls.suites_held, 0);
    EXPECT_EQ(report.memory_left.blocks, 0u);
    EXPECT_FALSE(report.misplaced_callbacks()) << report.text();
    for (std::u16string_view name :
         {u"recmod_Startup8", u"After RegCreateKey", u"recmod_Open", u"recmod_GetSetupInfo",
          u"recmod_ShowOptions", u"recmod_Close"})
        EXPECT_TRUE(debugger_.contains(name)) << velm::win32::to_utf8(name);
}

// Records as a grab thread hands them over while recording: the writer and the player get
// whole samples no longer than the block; a failed record is neither queued nor played; the
// times run by the prepared rate (index 500 at 30 frames a second is 1,666,666,660).
TEST_F(RecordsTest, AudioRecordsReachTheWriterAndThePlayerCapped) {
    boot({stepped_board("1080i60")});
    Session session(options());
    ASSERT_NO_FATAL_FAILURE(start_streams(session));
    ASSERT_EQ(session.prep_record(file("a.avi")), 0);
    ASSERT_EQ(session.start_recording(), 0);

    std::vector<uint8_t> block(12000, 0x5A);
    const struct {
        DWORD status;
        bool data;
        DWORD count;
        UINT bytes; // 0: not handed on
    } records[] = {
        {DMA_STATUS_OK, true, 2000, 12000}, {DMA_STATUS_ABORTED, false, 2000, 0},
        {DMA_STATUS_OK, false, 2000, 0},    {DMA_STATUS_OK, true, 5000, 12000},
        {DMA_STATUS_OK, true, 1000, 6000},
    };
    const size_t played_before = played_bytes();
    size_t handed = 0, expected_played = 0;
    for (const auto& r : records) {
        ORVSDI_FrameInfo info{};
        info.lpRawBuffer = r.data ? block.data() : nullptr;
        info.dwRawSize = DWORD(block.size());
        info.dwStatus = r.status;
        info.dwCount = r.count;
        RecorderCallbackEntry(&GetRecorderState()->m_AudioContext, &info);
        handed += r.bytes ? 1 : 0;
        expected_played += r.bytes;
    }
    // The player gets the same lengths (its device plays them on a thread of its own).
    wait_until([&] { return played_bytes() - played_before >= expected_played; });
    EXPECT_EQ(played_bytes() - played_before, expected_played);

    // Then enough whole blocks for index 500 (the player drops what lies a second behind).
    ORVSDI_FrameInfo info{};
    info.lpRawBuffer = block.data();
    info.dwRawSize = DWORD(block.size());
    info.dwCount = 2000;
    for (; handed < 501; ++handed)
        RecorderCallbackEntry(&GetRecorderState()->m_AudioContext, &info);
    ASSERT_EQ(session.stop_recording(), 0);
    ASSERT_EQ(session.release_movie(), 0);

    const auto audio = fake_movie_maker().taken("Audio");
    ASSERT_EQ(audio.size(), 501u);
    EXPECT_EQ(audio[0].size, 12000u);
    EXPECT_EQ(audio[1].size, 12000u);
    EXPECT_EQ(audio[2].size, 6000u);
    EXPECT_EQ(audio[1].time, 3'333'330u);
    EXPECT_EQ(audio[500].time, 1'666'666'660u);
    EXPECT_EQ(audio[500].frame, 500u);
    const auto init = fake_movie_maker().taken("InitEx");
    ASSERT_FALSE(init.empty());
    EXPECT_EQ(init.back().fps, 30.0);
    EXPECT_EQ(init.back().size, UINT(MOVIE_PIXEL_YUY2));
    EXPECT_EQ(fake_movie_maker().taken("SetAudioStream").back().size, 24u);
}

// A movie that cannot be set up is refused at the preparation and the start; the stop returns
// at once, and the recording after it (a refused start too) as well.
TEST_F(RecordsTest, AFailedMovieSetUpRefusesTheRecording) {
    boot();
    Session session(options());
    ASSERT_NO_FATAL_FAILURE(start_streams(session));
    fake_movie_maker().refuse_init = true;
    EXPECT_EQ(session.prep_record(file("a.avi")), 1);
    EXPECT_TRUE(debugger_.contains(u"recmod_PrepRecord8"));
    EXPECT_EQ(session.start_recording(), 1);
    EXPECT_EQ(session.stop_recording(), 0);
    EXPECT_EQ(session.stop_recording(), 0);
    EXPECT_EQ(session.release_movie(), 0);
    EXPECT_TRUE(fake_movie_maker().taken("Audio").empty());
    EXPECT_TRUE(fake_movie_maker().taken("SetAudioStream").size() == 1u); // the start-up's only
    EXPECT_EQ(session.close(), 0);
    EXPECT_EQ(session.shutdown(), 0);
}

// A capture step with no frame answers 1 after its bound and asks the host nothing.
TEST_F(RecordsTest, ACaptureStepWithoutAFrameGivesUp) {
    boot({stepped_board("576i50")});
    Session session(options());
    ASSERT_NO_FATAL_FAILURE(start_streams(session));
    ASSERT_EQ(session.prep_record(file("a.avi")), 0);
    ASSERT_EQ(session.start_recording(), 0);
    step(1);
    EXPECT_EQ(session.capture_step(), 0);
    EXPECT_EQ(session.capture_step(), 1);
    EXPECT_EQ(+session.instance()->counter, 1);
    EXPECT_EQ(session.services().count("status").total(), 1u);
    EXPECT_EQ(session.stop_recording(), 0);
    EXPECT_EQ(fake_movie_maker().taken("Frame").size(), 1u);
    EXPECT_EQ(fake_movie_maker().taken("Stop").size(), 1u);
}

} // namespace
} // namespace recorder_test
