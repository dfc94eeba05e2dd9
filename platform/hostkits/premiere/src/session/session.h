// A capture session of the simulated host: it loads a record module, opens a capture window and
// calls the module's selectors in the host's order, on the GUI thread (its QApplication and
// velm::ui::GuiThread exist before the session), pumping the thread's queue between calls. Each
// selector is also a method of its own, for tests that drive a module a step at a time.
#pragma once

#include "services/services.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velm::premierehost {

// The choices of the module's options dialog, by the texts of its lists.
enum class VideoChoice { yuy2, rgb24 };
enum class AudioChoice { bits24, bits16 };

// Points of a session where a test may act on the host's thread (step the card, look around).
enum class Stage {
    streams_started, // after the start of the streams and the reports that follow it
    before_step,     // before each capture step
    before_stop,     // after the last capture step of a recording
    recording_done,  // after a recording's movie was released
};

struct SessionOptions {
    // A path, or a module name found as LoadLibraryW finds it.
    std::string plugin = "VelmRecorder";
    // Instead of a module: an entry point already in the process.
    RecEntryFn entry = nullptr;
    int32_t interface_version = 11;
    uint32_t frames = 50;              // capture steps wanted per recording
    std::vector<std::u16string> files; // one recording each
    bool record_video = true;
    bool record_audio = true;
    // Chosen in the options dialog by a scripted user; either one shows the dialog.
    std::optional<VideoChoice> video;
    std::optional<AudioChoice> audio;
    // Shows the options dialog for the user (or a test's modal hook).
    bool options_dialog = false;
    int preview_width = 480;
    int preview_height = 270;
    std::function<void(Stage stage, size_t recording)> at;
};

// One selector call and what the host expected of it.
struct SelectorCall {
    int selector = 0;
    int result = 0;
    int expected = 0;
    std::string note;

    bool failed() const { return result != expected; }
};

struct RecordingReport {
    std::u16string file;
    int32_t steps = 0; // capture steps answered 0
    RecStartInfo start_info{};
};

struct Report {
    std::string plugin;
    std::string load_error;
    std::vector<SelectorCall> calls;
    std::optional<RecInfo> info;
    std::optional<RecSetupInfo> setup;
    std::optional<int32_t> options_block[2]; // video and audio choice
    std::optional<RecRateReport> rate;
    std::optional<RecFormatReport> format;
    std::vector<RecordingReport> recordings;
    HostCalls host_calls;
    HostMemory memory_left;

    bool failed_selector() const;
    // Callbacks that came off the host's thread or with a foreign context.
    bool misplaced_callbacks() const;
    bool ok() const;
    std::string text() const;
};

class Session {
public:
    explicit Session(SessionOptions options);
    // Closes, shuts down and unloads what is still open.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Every step in the host's order; the report's ok().
    bool run();

    // False with the report's load_error when the module does not load or has no RecEntry.
    bool load();
    int startup();
    int setup_info();
    int open();
    // no_dialog: the host asks for the block only.
    int show_options(bool no_dialog = false);
    int preview_window();
    int start_streams(bool with_preview = true);
    int frame_rate();
    int format_report();
    int prep_record(const std::u16string& file);
    int start_recording();
    int capture_step();
    int stop_recording();
    int release_movie();
    int close();
    int shutdown();
    // Frees the module, then counts what is left of the host's memory.
    void unload();

    // The report so far (memory_left and host_calls as of the last unload or finish()).
    Report& report() { return report_; }
    // Takes the host's calls and memory into the report.
    void finish();

    HostServices& services() { return services_; }
    RecInstance* instance() const { return instance_; }
    HWND capture_window() const { return window_; }
    const SessionOptions& options() const { return options_; }

private:
    int call(int selector, void* first, void* second, int expected, std::string note = {});
    int call_asking_status(int selector);
    void pump();
    void run_recording(size_t index);

    SessionOptions options_;
    HostServices services_;
    HWND window_ = nullptr;
    HMODULE module_ = nullptr;
    RecEntryFn entry_ = nullptr;
    bool started_ = false;
    RecInstance* instance_ = nullptr;
    int32_t settings_[2] = {0, 0};
    Report report_;
};

// A modal hook that chooses the items in the dialog's lists and presses its "Ok".
std::function<void(HWND dialog)> options_chooser(std::optional<VideoChoice> video,
                                                 std::optional<AudioChoice> audio);
// The texts of a combo box's items in a dialog, in order.
std::vector<std::u16string> combo_items(HWND combo);

} // namespace velm::premierehost
