// The recorder as the simulated host drives it: a fresh VELMORA_HOME, stepped boards booted with
// the real driver, the debugger output (the shared test support's) and the wave-out player
// captured, and a session of the simulated host on a GUI thread of its own (offscreen). The module
// is VelmRecorder.so or the recorder's parts linked into the test (with a fake movie writer), as
// the executable chooses.
#pragma once

#include "session/session.h"

#include "gui_fixture.h"
#include "velm/testsupport/machine_test.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace recorder_test {

using velm::premierehost::Session;
using velm::premierehost::SessionOptions;
using velm::premierehost::Stage;

// A stepped board of colour bars with embedded audio unless told otherwise.
velm::sim::BoardConfig stepped_board(const std::string& standard = "1080i50",
                                     velm::sim::Pattern pattern = velm::sim::Pattern::bars);

class RecorderTest : public velm::ui::testing::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Boots the boards (none: a machine without a board).
    void boot(const std::vector<velm::sim::BoardConfig>& boards = {stepped_board()});
    velm::sim::Board& board() const { return machine_.board(0); }
    // Frames, each handled by the driver before the next; then waits until every audio block
    // the card completed has reached the wave-out player (nothing when no audio grab runs).
    void step(unsigned frames);
    // Loads the module, starts it up, opens an instance and starts the streams with a preview.
    void start_streams(Session& session);
    // Polls `done` until it holds, for at most 20 s; false when it never did.
    static bool wait_until(const std::function<bool()>& done);
    // Bytes the wave-out player has played so far.
    size_t played_bytes() const;

    // Options of a session with the module of this executable, recording into `files`.
    SessionOptions options(std::vector<std::u16string> files = {}) const;
    // A file in the temporary home.
    std::u16string file(const std::string& name) const;
    std::filesystem::path path(const std::u16string& file) const;

    velm::testsupport::TempHome home_{"premiere"};
    velm::testsupport::DebugCapture debugger_;
    velm::testsupport::TestMachine machine_;
    bool audio_grab_ = true; // step() waits for audio
};

} // namespace recorder_test
