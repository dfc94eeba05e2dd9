// The simulated host against a scripted record module in the process: the order of its calls,
// what it counts and when its report fails.
#include "session/session.h"

#include "gui_fixture.h"

#include <cstring>
#include <thread>

namespace velm::premierehost {
namespace {

// What the scripted module does; every test sets its own.
struct Script {
    int startup = REC_STARTUP_READY;
    int start = 0;
    int step_without_host = 0; // nonzero: selector 6 answers it without asking the host
    bool free_instance = true; // at the close
    bool status_off_thread = false;
    std::vector<int> selectors; // as called
    RecInstance* instance = nullptr;
};
// The entry point is a plain function pointer with no room for user data, so it finds the running
// test's script here.
Script* g_script = nullptr;

// Logs the selector before acting on it, so the order checks also see those that have no case and
// answer 0 at the end.
int ScriptedEntry(int selector, void* standard, void* first, void* second) {
    Script& s = *g_script;
    s.selectors.push_back(selector);
    auto* std_params = static_cast<RecStdParams*>(standard);
    const RecMemoryTable& memory = *std_params->memory->table;
    switch (selector) {
    case REC_SEL_STARTUP:
        return s.startup;
    case REC_SEL_OPEN: {
        // Allocated from the host's memory, so an instance that is not freed at the close shows up
        // in the report's memory_left.
        auto* instance = static_cast<RecInstance*>(memory.alloc(sizeof(RecInstance)));
        std::memset(instance, 0, sizeof *instance);
        auto* open = static_cast<RecOpenParams*>(second);
        instance->context = open->context;
        // Paired with the release at the close; a suite still held would fail the report's ok().
        std_params->host->acquire(REC_ERROR_SUITE_NAME, REC_ERROR_SUITE_VERSION,
                                  &instance->error_suite);
        *static_cast<void**>(first) = instance;
        s.instance = instance;
        return 0;
    }
    case REC_SEL_SHOW_OPTIONS: {
        auto* options = static_cast<RecOptions*>(second);
        // Room for two 32-bit values, the video and the audio choice. Both are 1, which the report
        // prints as RGB24 and 16 bits, and the session frees the block.
        options->block = static_cast<int32_t*>(memory.alloc(8));
        options->block[0] = 1;
        options->block[1] = 1;
        return 0;
    }
    case REC_SEL_PREP_RECORD: {
        auto* prep = static_cast<RecPrepParams*>(second);
        // The capture steps and the stop call this stored pointer, so the prepare selector has to
        // come before them. The counter restarts for each recording.
        s.instance->status = prep->status;
        s.instance->counter = 0;
        return 0;
    }
    case REC_SEL_START_RECORDING:
        return s.start;
    case REC_SEL_CAPTURE_STEP: {
        // The host's status count does not grow on this path, so the session still expects 0 and
        // logs a failure.
        if (s.step_without_host)
            return s.step_without_host;
        RecInstance& i = *s.instance;
        if (s.status_off_thread) {
            int answer = 0;
            // Joined at once, so the answer is complete before it is read and only the calling
            // thread differs from the normal path.
            std::thread([&] { answer = i.status(i.context, "step", i.counter); }).join();
            return answer;
        }
        return i.status(i.context, "step", i.counter++);
    }
    case REC_SEL_STOP_RECORDING:
        // The null text tells a stop from a capture step, which passes "step".
        return s.instance->status(s.instance->context, nullptr, 0);
    case REC_SEL_CLOSE:
        std_params->host->release(REC_ERROR_SUITE_NAME, REC_ERROR_SUITE_VERSION);
        if (s.free_instance)
            memory.free(first);
        return 0;
    }
    return 0;
}

class SessionTest : public velm::ui::testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Points into the fixture, so assigning a fresh Script to the member resets the script
        // without touching the pointer.
        g_script = &script;
    }
    void TearDown() override {
        g_script = nullptr;
        GuiTest::TearDown();
    }
    SessionOptions options(std::vector<std::u16string> files) {
        SessionOptions o;
        o.entry = ScriptedEntry;
        o.files = std::move(files);
        // Three steps per recording keep the expected selector lists short.
        o.frames = 3;
        return o;
    }
    Script script;
};

TEST_F(SessionTest, CallsTheSelectorsInTheHostsOrder) {
    auto o = options({u"/tmp/a.avi", u"/tmp/b.avi"});
    o.options_dialog = true;
    std::vector<std::pair<Stage, size_t>> stages;
    o.at = [&](Stage stage, size_t recording) { stages.emplace_back(stage, recording); };
    Session session(o);
    ASSERT_TRUE(session.run()) << session.report().text();
    // One recording: prepare, start, three capture steps, stop, release.
    const std::vector<int> per_recording = {28, 5, 6, 6, 6, 7, 8};
    // The part before the recordings: startup, setup info, open, options, preview window, start
    // streams, frame rate, format report. The options selector (11) is there only because
    // options_dialog is set.
    std::vector<int> expected = {26, 19, 2, 11, 15, 12, 14, 21};
    for (int i = 0; i < 2; ++i)
        expected.insert(expected.end(), per_recording.begin(), per_recording.end());
    expected.insert(expected.end(), {3, 1});
    EXPECT_EQ(script.selectors, expected);
    const Report& r = session.report();
    ASSERT_EQ(r.recordings.size(), 2u);
    EXPECT_EQ(r.recordings[1].steps, 3);
    EXPECT_EQ(r.host_calls.status_counters, (std::vector<int32_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(r.options_block[0], 1);
    EXPECT_EQ(r.memory_left.blocks, 0u); // the options block is the host's, and freed
    // Two recordings with three steps and one stop each ask for the status 2 * (3 + 1) = 8 times.
    EXPECT_EQ(r.host_calls.counts.at("status").host_thread, 8u);
    EXPECT_EQ(stages.front(), std::make_pair(Stage::streams_started, size_t(0)));
    EXPECT_EQ(stages.back(), std::make_pair(Stage::recording_done, size_t(1)));
}

// A refused start: no capture step, but the stop and the release all the same; a nonzero
// status answer ends the steps.
TEST_F(SessionTest, StopsAndReleasesAfterEveryStart) {
    {
        script.start = 1;
        Session session(options({u"/tmp/a.avi"}));
        EXPECT_FALSE(session.run());
        // The refused start (5) is followed directly by the stop (7) and the release (8), with no
        // capture step (6) between them.
        EXPECT_EQ(script.selectors,
                  (std::vector<int>{26, 19, 2, 15, 12, 14, 21, 28, 5, 7, 8, 3, 1}));
    }
    // Clears the refused start and the selectors logged so far, which would otherwise run on into
    // the second session.
    script = {};
    auto o = options({u"/tmp/a.avi"});
    Session session(o);
    // The step with counter 0 gets 0 and the one with counter 1 gets 5, so selector 6 is sent
    // twice but only one step is counted. The run still passes, because the module handed on the
    // host's own answer. The stop has no text and gets 0.
    session.services().status_answer = [](const char* text, int32_t counter) {
        return text && counter == 1 ? 5 : 0;
    };
    EXPECT_TRUE(session.run()) << session.report().text();
    EXPECT_EQ(session.report().recordings[0].steps, 1);
    EXPECT_EQ(std::count(script.selectors.begin(), script.selectors.end(), 6), 2);
}

TEST_F(SessionTest, TheReportFailsOnWhatTheModuleGotWrong) {
    struct Case {
        const char* what;
        void (*set)(Script&);
    };
    // Each case breaks one thing. The first two give a selector result other than the expected
    // one, the third leaves a block in memory_left, and the last is found by
    // misplaced_callbacks().
    const Case cases[] = {
        {"a refused startup", [](Script& s) { s.startup = 4; }},
        {"a step answering without the host", [](Script& s) { s.step_without_host = 1; }},
        {"an instance never freed", [](Script& s) { s.free_instance = false; }},
        {"a callback off the host's thread", [](Script& s) { s.status_off_thread = true; }},
    };
    for (const Case& c : cases) {
        script = {};
        c.set(script);
        Session session(options({u"/tmp/a.avi"}));
        EXPECT_FALSE(session.run()) << c.what;
        EXPECT_NE(session.report().text().find("FAILED"), std::string::npos) << c.what;
    }
}

} // namespace
} // namespace velm::premierehost
