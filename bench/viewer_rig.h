// What the viewer's benchmarks share: a temporary VELMORA_HOME, a free-running 1080i50 board whose
// card thread's CPU time can be left out, the viewer's application object, a message pump with
// a time limit, and the frame number the card stamps into a picture.
#pragma once

#include "app/velmora_app.h"
#include "frame/main_frame.h"

#include "ratio_report.h"

#include "velm/sim/machine.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace bench {

constexpr unsigned kWidth = 1920, kHeight = 1080;

// CPU time of the whole process.
double process_cpu_ns();

// A positive count from the environment variable, else fallback.
unsigned count_from_environment(const char* name, unsigned fallback);

// The main() of a viewer benchmark: a temporary VELMORA_HOME, Qt (offscreen unless a platform is
// chosen) and the GUI thread, the benchmarks, then print_results with their times; the viewer
// and the machine end last.
int run_viewer_benchmarks(int argc, char** argv,
                          const std::function<void(const RatioReporter&)>& print_results);

// One booted free-running 1080i50 board of colour bars without audio, and its card's threads.
class LiveMachine {
public:
    static LiveMachine* get();
    // CPU time of the card's threads: its clock, its rendering and its writes.
    double card_cpu_ns() const;

private:
    std::shared_ptr<velm::sim::SimMachine> machine_;
    std::set<int> card_threads_;
};

// The viewer's application object on the machine, started once; close() ends it.
class ViewerApp {
public:
    static ViewerApp* get();
    static void close();
    CMainFrame& frame() const { return *frame_; }
    // Grabs in the pixel format (whole frames), as the camera panel's Apply and Grab Sequence do.
    void grab(DWORD pixel_format);
    void command(UINT id);

private:
    std::unique_ptr<CVelmoraApp> app_;
    CMainFrame* frame_ = nullptr;
};

// Dispatches messages and Qt events until done; false after the limit.
bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit);

// The frame number in a top-down 1920 x 1080 BGR picture, or nothing.
std::optional<uint32_t> stamp_of(const BYTE* bgr, size_t stride);

} // namespace bench
