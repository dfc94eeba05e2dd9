/*
 * Drives a record module through its single entry point and keeps a log of its answers. Each step
 * method builds the parameter block for one selector, sends it through call(), which pumps the
 * queue and logs the result beside the expected one, and copies what the module filled in into
 * report_. load() has to come first, startup() before open(), and open() before the steps that
 * pass instance_. run() performs the whole sequence, with run_recording() once for each file, and
 * unload() takes the final counts on which the verdict rests.
 */
#include "session.h"

#include "capture_window.h"

#include "velm/ui/gui_thread.h"
#include "velm/ui/modal_hook.h"
#include "velm/win32/text.h"

#include <QCoreApplication>

#include <utility>

namespace velm::premierehost {

// options_ is declared before services_ in the class, so the moved options are in place when the
// interface version is read from them.
Session::Session(SessionOptions options)
    : options_(std::move(options)), services_(options_.interface_version) {
    report_.plugin = options_.entry ? "(in the process)" : options_.plugin;
    window_ = create_capture_window(options_.preview_width, options_.preview_height);
}

// The order matters: the instance is closed and the module shut down while its code is still
// loaded, and the window goes last because the module was given its handle. After a completed
// run() instance_ and started_ are already cleared, so neither selector is sent twice.
Session::~Session() {
    if (instance_)
        close();
    if (started_)
        shutdown();
    unload();
    if (window_)
        DestroyWindow(window_);
}

// Posted messages (the module's wave-out completions among them) and Qt's own events, such as
// the painting of the capture window.
void Session::pump() {
    // std::exchange returns the old value, so the condition is false when first asked and true
    // from then on.
    bool pumped = false;
    velm::ui::run_modal_loop([&] { return std::exchange(pumped, true); });
    QCoreApplication::processEvents();
}

// Without an entry point the call is logged with result 1. The log entry is appended after the
// pumping, as the last act, so that report_.calls.back() is this call on return; start_recording()
// and call_asking_status() then correct its expected value or note.
int Session::call(int selector, void* first, void* second, int expected, std::string note) {
    auto standard = services_.standard();
    const int result = entry_ ? entry_(selector, standard.get(), first, second) : 1;
    pump();
    report_.calls.push_back({selector, result, expected, std::move(note)});
    return result;
}

bool Session::load() {
    if (entry_)
        return true;
    // An entry point in the process leaves module_ null, so unload() has no library to free.
    if (options_.entry) {
        entry_ = options_.entry;
        return true;
    }
    module_ = LoadLibraryW(win32::to_utf16(options_.plugin).c_str());
    if (!module_) {
        report_.load_error =
            "the module does not load (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    entry_ = reinterpret_cast<RecEntryFn>(GetProcAddress(module_, "RecEntry"));
    if (!entry_) {
        report_.load_error = "the module has no RecEntry";
        FreeLibrary(std::exchange(module_, nullptr));
        return false;
    }
    return true;
}

// The counts are taken after the library is freed, so that what the module gives back while
// unloading is included. entry_ is cleared because it would point into code that is gone.
void Session::unload() {
    if (module_)
        FreeLibrary(std::exchange(module_, nullptr));
    entry_ = nullptr;
    finish();
}

void Session::finish() {
    report_.host_calls = services_.calls();
    report_.memory_left = services_.outstanding();
}

int Session::startup() {
    auto info = std::make_unique<RecInfo>();
    const int result = call(REC_SEL_STARTUP, info.get(), nullptr, REC_STARTUP_READY);
    // Set whatever the module answered, so a refused startup is still followed by a shutdown.
    started_ = true;
    report_.info = *info;
    return result;
}

int Session::setup_info() {
    auto setup = std::make_unique<RecSetupInfo>();
    const int result = call(REC_SEL_SETUP_INFO, nullptr, setup.get(), 0);
    report_.setup = *setup;
    return result;
}

int Session::open() {
    // The place starts as null, so a module that stores nothing leaves instance_ null, which run()
    // and the destructor test before closing.
    auto place = std::make_unique<void*>(nullptr);
    auto params = services_.open_params(settings_);
    const int result = call(REC_SEL_OPEN, place.get(), params.get(), 0);
    instance_ = static_cast<RecInstance*>(*place);
    return result;
}

int Session::show_options(bool no_dialog) {
    auto options = std::make_unique<RecOptions>();
    options->no_dialog = no_dialog ? 1 : 0;
    const bool scripted = !no_dialog && (options_.video || options_.audio);
    // The hook is installed only for this call and removed afterwards, so it cannot act on a later
    // dialog.
    if (scripted)
        velm::ui::set_modal_hook(options_chooser(options_.video, options_.audio));
    const int result = call(REC_SEL_SHOW_OPTIONS, instance_, options.get(), 0);
    if (scripted)
        velm::ui::set_modal_hook({});
    // The module allocates the block from the host's memory and the host frees it. Left alone, it
    // would be counted in memory_left and fail the report.
    if (int32_t* block = options->block) {
        report_.options_block[0] = block[0];
        report_.options_block[1] = block[1];
        services_.free_block(block);
    }
    return result;
}

int Session::preview_window() {
    auto preview = std::make_unique<RecPreview>();
    preview->window = window_;
    preview->rect[2] = options_.preview_width;
    preview->rect[3] = options_.preview_height;
    return call(REC_SEL_PREVIEW_WINDOW, instance_, preview.get(), 0);
}

int Session::start_streams(bool with_preview) {
    auto preview = std::make_unique<RecPreview>();
    preview->window = window_;
    preview->rect[2] = options_.preview_width;
    preview->rect[3] = options_.preview_height;
    // Without a preview the module gets a null pointer and is expected to answer 1, not 0.
    return call(REC_SEL_START_STREAMS, instance_, with_preview ? preview.get() : nullptr,
                with_preview ? 0 : 1);
}

int Session::frame_rate() {
    auto rate = std::make_unique<RecRateReport>();
    const int result = call(REC_SEL_FRAME_RATE, instance_, rate.get(), 0);
    report_.rate = *rate;
    return result;
}

int Session::format_report() {
    auto format = std::make_unique<RecFormatReport>();
    const int result = call(REC_SEL_FORMAT_REPORT, instance_, format.get(), 0);
    report_.format = *format;
    return result;
}

int Session::prep_record(const std::u16string& file) {
    // Added before the call, so the start and the steps that follow find their recording at the
    // back of the list.
    report_.recordings.push_back({file});
    auto prep = services_.prep_params(file, options_.record_video, options_.record_audio);
    return call(REC_SEL_PREP_RECORD, instance_, prep.get(), 0, win32::to_utf8(file));
}

// The host's start callback answering nonzero makes the module answer 14.
int Session::start_recording() {
    // A test may start without prep_record(); an entry without a file name then keeps back() valid
    // below.
    if (report_.recordings.empty())
        report_.recordings.push_back({});
    auto start = std::make_unique<RecStartInfo>();
    // The last answer may stem from an earlier recording, so it counts only if the number of start
    // callbacks grew during this call.
    const unsigned asked = services_.count("start").total();
    const int result = call(REC_SEL_START_RECORDING, instance_, start.get(), 0);
    if (services_.count("start").total() > asked && services_.last_start_answer() != 0)
        report_.calls.back().expected = 14;
    report_.recordings.back().start_info = *start;
    return result;
}

// A step answers what the host's status callback answered; one that did not ask it must
// answer 0.
int Session::capture_step() {
    const int result = call_asking_status(REC_SEL_CAPTURE_STEP);
    if (result == 0 && !report_.recordings.empty())
        ++report_.recordings.back().steps;
    return result;
}

int Session::stop_recording() {
    return call_asking_status(REC_SEL_STOP_RECORDING);
}

// Compares the status count before and after the call. If the host was asked and answered 5, a
// result of 5 is expected and passes; a module that answers 1 without asking is measured against 0
// and fails, with a note.
int Session::call_asking_status(int selector) {
    const unsigned asked = services_.count("status").total();
    const int result = call(selector, instance_, nullptr, 0);
    if (services_.count("status").total() > asked)
        report_.calls.back().expected = services_.last_status_answer();
    else
        report_.calls.back().note = "the host's status was not asked";
    return result;
}

int Session::release_movie() {
    return call(REC_SEL_RELEASE_MOVIE, instance_, nullptr, 0);
}

int Session::close() {
    const int result = call(REC_SEL_CLOSE, instance_, nullptr, 0);
    // Cleared even if the close failed, so the destructor does not close the same instance again.
    instance_ = nullptr;
    return result;
}

int Session::shutdown() {
    started_ = false;
    return call(REC_SEL_SHUTDOWN, nullptr, nullptr, 0);
}

void Session::run_recording(size_t index) {
    const auto at = [&](Stage stage) {
        if (options_.at)
            options_.at(stage, index);
    };
    prep_record(options_.files[index]);
    if (start_recording() == 0) {
        // steps grows only when a step answers 0, so 3 wanted frames mean three good steps; the
        // first nonzero answer ends the loop early.
        while (report_.recordings.back().steps < int32_t(options_.frames)) {
            at(Stage::before_step);
            if (capture_step() != 0)
                break;
        }
    }
    // Reached after a refused start as well: the module gets its stop and release for every
    // recording.
    at(Stage::before_stop);
    stop_recording();
    release_movie();
    at(Stage::recording_done);
}

bool Session::run() {
    if (!load()) {
        // unload() is not reached on this path, so the counts are taken here.
        finish();
        return false;
    }
    if (startup() == REC_STARTUP_READY) {
        setup_info();
        if (open() == 0 && instance_) {
            if (options_.video || options_.audio || options_.options_dialog)
                show_options();
            preview_window();
            start_streams();
            frame_rate();
            format_report();
            if (options_.at)
                options_.at(Stage::streams_started, 0);
            for (size_t i = 0; i < options_.files.size(); ++i)
                run_recording(i);
        }
        // Also covers an open that answered nonzero but stored an instance.
        if (instance_)
            close();
    }
    shutdown();
    // Has to precede ok(), which reads the counts taken here.
    unload();
    return report_.ok();
}

} // namespace velm::premierehost
