/*
 * Sets up a simulated machine and a recording audio sink around each test, and keeps the test in
 * time with threads it does not control. A test boots its boards first, then starts a session's
 * streams and steps frames by hand. Stepping returns once the audio has caught up, which it learns
 * by polling with a time limit.
 */
#include "recorder_fixture.h"

#include "velm/audio/recording.h"
#include "velm/win32/text.h"

#include <chrono>
#include <thread>

namespace recorder_test {

velm::sim::BoardConfig stepped_board(const std::string& standard, velm::sim::Pattern pattern) {
    velm::sim::BoardConfig board;
    board.stepped = true;
    board.standard = standard;
    board.pattern = pattern;
    return board;
}

void RecorderTest::SetUp() {
    GuiTest::SetUp();
    velm::audio::use_recording_sink(true);
}

void RecorderTest::TearDown() {
    machine_.shutdown();
    velm::audio::use_recording_sink(false);
    GuiTest::TearDown();
}

void RecorderTest::boot(const std::vector<velm::sim::BoardConfig>& boards) {
    velm::sim::MachineConfig config;
    config.boards = boards;
    ASSERT_EQ(machine_.boot(config), 0); // STATUS_SUCCESS
}

void RecorderTest::step(unsigned frames) {
    ASSERT_TRUE(machine_.step(frames));
    const WAVEFORMATEX format = velm::audio::recorded_format();
    if (!audio_grab_ || format.nBlockAlign == 0)
        return;
    // The audio grab thread plays each block after the driver completed it.
    const size_t block = size_t(format.nBlockAlign) * 2000;
    // Both sides are read anew on each poll. With 24-bit stereo a block is 6 * 2000 = 12,000
    // bytes, so 5 completed blocks need 60,000 bytes played.
    ASSERT_TRUE(wait_until([&] { return played_bytes() >= board().counters(1).completed * block; }))
        << "audio blocks not played";
}

bool RecorderTest::wait_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the deadline, so one that already holds returns at once
    // without sleeping.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The order matters, as each step builds on the one before. A failed assertion leaves only this
// helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void RecorderTest::start_streams(Session& session) {
    ASSERT_TRUE(session.load());
    ASSERT_EQ(session.startup(), REC_STARTUP_READY);
    ASSERT_EQ(session.open(), 0);
    ASSERT_EQ(session.preview_window(), 0);
    ASSERT_EQ(session.start_streams(), 0);
}

size_t RecorderTest::played_bytes() const {
    return velm::audio::recorded_bytes().size();
}

SessionOptions RecorderTest::options(std::vector<std::u16string> files) const {
    SessionOptions o;
#ifdef VELMRECORDER_MODULE
    o.plugin = VELMRECORDER_MODULE;
#else
    o.entry = RecEntry;
#endif
    o.files = std::move(files);
    return o;
}

std::u16string RecorderTest::file(const std::string& name) const {
    return home_.wide_file(name);
}

std::filesystem::path RecorderTest::path(const std::u16string& file) const {
    return velm::win32::to_utf8(file);
}

} // namespace recorder_test
