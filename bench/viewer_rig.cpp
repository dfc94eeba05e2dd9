/*
 * Runs benchmarks against the real viewer on a simulated board, all within this process.
 * run_viewer_benchmarks sets up the environment, Qt and the GUI thread; the benchmarks then call
 * ViewerApp::get, which boots LiveMachine first and starts the application on it. Both objects are
 * made once and shared by all the benchmarks. Commands reach the viewer as window messages, and
 * pump_until keeps messages flowing while a benchmark waits for their effect.
 */
#include "viewer_rig.h"

#include "resource.h"

#include "velm/kernel/test_api.h"
#include "velm/sim/stamp.h"
#include "velm/ui/dialog_service.h"
#include "velm/ui/gui_thread.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace bench {

namespace {

std::set<int> thread_ids() {
    std::set<int> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(std::stoi(entry.path().filename().string()));
    return ids;
}

// CPU time of one thread of this process in nanoseconds (0 once it is gone).
double thread_cpu_ns(int tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    // The first number in schedstat is the time spent on the CPU, already in nanoseconds; if the
    // file cannot be opened, this 0 stands.
    double ns = 0;
    in >> ns;
    return ns;
}

} // namespace

double process_cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

unsigned count_from_environment(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    // Unset, non-numeric, zero and negative values all end up as the fallback.
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? unsigned(n) : fallback;
}

int run_viewer_benchmarks(int argc, char** argv,
                          const std::function<void(const RatioReporter&)>& print_results) {
    char home[] = "/tmp/velm_viewer_bench_XXXXXX";
    // Replaces the X's in home itself, so the array holds the real path from here on.
    if (!mkdtemp(home))
        return 1;
    setenv("VELMORA_HOME", home, 1);
    setenv("VELMORA_AUDIO", "null", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    velm::ui::GuiThread gui;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_results(reporter);
    // Teardown runs against the order of setup: the viewer closes while its board still exists,
    // then the kernel side ends, and the directory goes last.
    ViewerApp::close();
    velm::kernel::test::shutdown();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}

LiveMachine* LiveMachine::get() {
    static LiveMachine* machine = [] {
        auto* m = new LiveMachine;
        velm::sim::MachineConfig config;
        velm::sim::BoardConfig board;
        board.audio = velm::sim::AudioContent::none;
        config.boards.push_back(board);
        // The card starts its thread as it is made.
        const std::set<int> before = thread_ids();
        m->machine_ = velm::sim::SimMachine::create(config);
        // Whatever thread was not there before the machine was made belongs to the card. Booting
        // comes later, so threads it starts are not counted.
        for (int tid : thread_ids())
            if (!before.count(tid))
                m->card_threads_.insert(tid);
        return velm::kernel::test::boot(m->machine_, VELMKD_PATH) == 0 ? m : nullptr;
    }();
    return machine;
}

double LiveMachine::card_cpu_ns() const {
    double ns = 0;
    for (int tid : card_threads_)
        ns += thread_cpu_ns(tid);
    return ns;
}

ViewerApp* ViewerApp::get() {
    static ViewerApp* viewer = []() -> ViewerApp* {
        // The viewer needs a booted board when it starts, so a machine that failed leaves no
        // viewer either, and the null is kept for later calls.
        if (!LiveMachine::get())
            return nullptr;
        // In place before InitInstance, so that dialogs raised during the start go to it.
        velm::ui::set_dialog_service(std::make_shared<velm::ui::RecordingDialogService>());
        auto* v = new ViewerApp;
        v->app_ = std::make_unique<CVelmoraApp>();
        if (!v->app_->InitInstance())
            return nullptr;
        v->frame_ = static_cast<CMainFrame*>(v->app_->m_pMainWnd);
        if (!v->frame_)
            return nullptr;
        v->frame_->PollCameraStatus();
        return v;
    }();
    return viewer;
}

void ViewerApp::close() {
    ViewerApp* v = get();
    if (!v)
        return;
    if (IsWindow(v->frame_->m_hWnd))
        v->frame_->DestroyWindow();
    v->app_->m_pMainWnd = nullptr;
}

void ViewerApp::command(UINT id) {
    frame_->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void ViewerApp::grab(DWORD pixel_format) {
    CCameraParamsDlg& camera = frame_->m_CameraParamsDlg;
    // The same command starts and stops a grab. A running one is stopped first; otherwise the last
    // command here would stop it instead of starting the new format.
    if (camera.IsGrabbing())
        command(ID_GRAB_SEQUENCE);
    camera.SetOutputFormat(int(pixel_format));
    camera.SetTransferMode(TRANSFER_FRAMES);
    // SendMessage returns after the window has handled the message, so the settings are applied
    // before the grab starts.
    frame_->SendMessage(WM_COMMAND, MAKEWPARAM(IDD_CAMERA_PARAMS, PN_CAMERA_APPLY),
                        LPARAM(camera.m_hWnd));
    command(ID_GRAB_SEQUENCE);
}

bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A thread timer wakes the loop, so that done and the deadline are seen without other
    // messages.
    const UINT_PTR tick = SetTimer(nullptr, 0, 10, nullptr);
    bool met = false;
    velm::ui::run_modal_loop([&] {
        // done is asked before the clock, so a condition met on the last pass still counts as met.
        met = done();
        return met || std::chrono::steady_clock::now() > deadline;
    });
    KillTimer(nullptr, tick);
    return met;
}

std::optional<uint32_t> stamp_of(const BYTE* bgr, size_t stride) {
    // Only rows without padding are accepted, 1920 * 3 = 5760 bytes each, because the layout below
    // carries no stride.
    if (!bgr || stride != kWidth * 3)
        return std::nullopt;
    velm::sim::RawLayout layout;
    layout.pixel_format = PIXEL_FORMAT_RGB_24BIT;
    layout.width = kWidth;
    layout.height = kHeight;
    return velm::sim::read_frame_stamp(bgr, stride * kHeight, layout);
}

} // namespace bench
