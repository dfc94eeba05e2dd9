// The viewer's live path against a plain loop on a free-running 1080i50 board at real rate, in
// RGB 24-bit and in 10-bit 4:2:2. The plain loop: the SDK's grab callback decodes each frame to
// BGR and a Qt widget paints it with QPainter. Both sides count the frames painted by the number
// the card stamps into each picture, read where the picture is painted. Reported per side: frames
// painted per second, frames grabbed and not painted per 1000, and process CPU time per grabbed
// frame without the simulated card's thread (the benchmark's time), and the longest GUI-thread
// handlers while counting. Ratios are printed after the run; none is asserted.
//
// Run it where a screen shows the whole frame at 100%, e.g.
//   xvfb-run -a -s "-screen 0 2560x1600x24" env QT_QPA_PLATFORM=xcb ./live_bench
// VELM_LIVE_FRAMES sets the frames counted per case (default 2000); VELM_LIVE_TRACE=1 prints each
// frame not painted, with the time since the last paint, the paints of a frame already shown and
// the longest handlers since.
#include "ratio_report.h"
#include "viewer_rig.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using bench::kHeight;
using bench::kWidth;

constexpr unsigned kWarmFrames = 25; // painted before counting starts

unsigned counted_frames() {
    return bench::count_from_environment("VELM_LIVE_FRAMES", 2000);
}

std::chrono::seconds time_limit() {
    return std::chrono::seconds(30 + counted_frames() / 10); // 25 frames a second, with room
}

// Milliseconds since `start`.
double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The stamped numbers of the frames painted, and the CPU time from the first counted one.
class PaintCounter {
public:
    // At a paint of a top-down BGR picture.
    void painted(const BYTE* bgr, size_t stride) {
        if (done())
            return;
        const auto number = bench::stamp_of(bgr, stride);
        if (!number) {
            ++unreadable_;
            return;
        }
        const bool repeat = !numbers_.empty() && *number == last_;
        repeats_ += repeat ? 1 : 0;
        if (++warm_ < kWarmFrames || repeat)
            return;
        if (!numbers_.empty() && *number > last_ + 1 && std::getenv("VELM_LIVE_TRACE"))
            trace_drop(*number);
        repeats_ = 0;
        recent_timer_ms_ = recent_frame_ms_ = 0;
        last_paint_ = std::chrono::steady_clock::now();
        if (numbers_.empty()) {
            first_ = *number;
            cpu_ = bench::process_cpu_ns();
            card_ = bench::LiveMachine::get()->card_cpu_ns();
            start_ = std::chrono::steady_clock::now();
        }
        last_ = *number;
        numbers_.insert(*number);
        if (done()) {
            cpu_ = bench::process_cpu_ns() - cpu_;
            card_ = bench::LiveMachine::get()->card_cpu_ns() - card_;
            seconds_ =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        }
    }
    // Frames grabbed while counting: the span of stamped numbers from the first painted one.
    unsigned grabbed() const { return numbers_.empty() ? 0 : last_ - first_ + 1; }
    bool done() const { return grabbed() >= counted_frames(); }

    // A GUI-thread handler took this long while frames were counted: a frame-ready update (the
    // plain loop's paint) or one of the viewer's window timers. A handler that outlasts a frame
    // period, or holds the display lock when a frame arrives, costs a frame.
    void handled(bool timer, double ms) {
        if (numbers_.empty() || done())
            return;
        double& longest = timer ? longest_timer_ms_ : longest_frame_ms_;
        longest = std::max(longest, ms);
        double& recent = timer ? recent_timer_ms_ : recent_frame_ms_;
        recent = std::max(recent, ms);
    }

    void report(benchmark::State& state) const {
        if (!done()) {
            state.SkipWithError(("only " + std::to_string(numbers_.size()) + " frames painted, " +
                                 std::to_string(unreadable_) + " without a readable stamp")
                                    .c_str());
            return;
        }
        const double n = grabbed();
        const double cpu_per_frame = (cpu_ - card_) / n;
        state.SetIterationTime(cpu_per_frame / 1e9); // the ratios compare CPU per frame
        state.counters["fps"] = double(numbers_.size()) / seconds_;
        state.counters["dropped_per_1000"] = (n - double(numbers_.size())) * 1000 / n;
        state.counters["cpu_us"] = cpu_per_frame / 1e3;
        state.counters["card_us"] = card_ / n / 1e3;
        state.counters["frame_ms"] = longest_frame_ms_;
        state.counters["timer_ms"] = longest_timer_ms_;
    }

private:
    void trace_drop(uint32_t number) const {
        std::fprintf(stderr,
                     "not painted %u..%u: %.1f ms after the last paint, %u repeated paints, "
                     "longest timer %.1f ms, longest frame update %.1f ms\n",
                     last_ + 1, number - 1, ms_since(last_paint_), repeats_, recent_timer_ms_,
                     recent_frame_ms_);
    }

    unsigned warm_ = 0;
    unsigned unreadable_ = 0;
    uint32_t first_ = 0, last_ = 0;
    std::set<uint32_t> numbers_;
    double cpu_ = 0, card_ = 0, seconds_ = 0;
    double longest_frame_ms_ = 0, longest_timer_ms_ = 0;
    double recent_frame_ms_ = 0, recent_timer_ms_ = 0;
    unsigned repeats_ = 0;
    std::chrono::steady_clock::time_point last_paint_;
    std::chrono::steady_clock::time_point start_;
};

// --- The plain loop ---

class PlainWidget : public QWidget {
public:
    explicit PlainWidget(PaintCounter& counter) : counter_(counter) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kWidth, kHeight);
    }

    static void Callback(void* user, const ORVSDI_FrameInfo* info) {
        static_cast<PlainWidget*>(user)->OnFrame(*info);
    }

    ORVSDI_CameraData camera{};
    ORVSDI_CSC csc{};

protected:
    void paintEvent(QPaintEvent*) override {
        const auto start = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        QPainter painter(this);
        painter.drawImage(
            0, 0, QImage(front_.data(), kWidth, kHeight, kWidth * 3, QImage::Format_BGR888));
        counter_.painted(front_.data(), kWidth * 3);
        counter_.handled(false, ms_since(start));
    }

private:
    // On the grab thread: decodes into the back picture, then makes it the one painted.
    void OnFrame(const ORVSDI_FrameInfo& info) {
        if (info.dwStatus != DMA_STATUS_OK || !info.lpRawBuffer)
            return;
        int stride = 0; // the size query answers with the picture's stride
        ORVSDI_Decode(&camera, info.lpRawBuffer, nullptr, &stride, PIXEL_FORMAT_RGB_24BIT, &csc,
                      nullptr);
        if (ORVSDI_Decode(&camera, info.lpRawBuffer, back_.data(), &stride, PIXEL_FORMAT_RGB_24BIT,
                          &csc, nullptr) != ORVSDI_STATUS_OK)
            return;
        {
            std::lock_guard lock(mutex_);
            back_.swap(front_);
        }
        QMetaObject::invokeMethod(
            this, [this] { repaint(); }, Qt::QueuedConnection);
    }

    PaintCounter& counter_;
    std::mutex mutex_;
    std::vector<BYTE> back_ = std::vector<BYTE>(kWidth * kHeight * 3);
    std::vector<BYTE> front_ = std::vector<BYTE>(kWidth * kHeight * 3);
};

void plain_loop(benchmark::State& state, DWORD pixel_format) {
    if (!bench::LiveMachine::get()) {
        state.SkipWithError("no simulated board");
        return;
    }
    for (auto _ : state) {
        PaintCounter counter;
        PlainWidget widget(counter);
        widget.show();
        ORVSDI_HGRABBER grabber = ORVSDI_Init();
        if (!grabber || ORVSDI_GetDMAAccess(grabber, 0) != ORVSDI_STATUS_OK) {
            state.SkipWithError("the board is not accessible");
            break;
        }
        widget.camera.PixelFormat = pixel_format;
        widget.camera.TransferMode = TRANSFER_FRAMES;
        ORVSDI_GetCameraStatus(grabber, 0, &widget.camera.CameraStatus);
        ORVSDI_GetDefaultColorSpaceConverterParams(&widget.csc, 0);
        if (ORVSDI_StartGrab(grabber, 0, 0, &widget.camera, PlainWidget::Callback, &widget) ==
            ORVSDI_STATUS_OK)
            bench::pump_until([&] { return counter.done(); }, time_limit());
        ORVSDI_StopGrab(grabber, 0);
        ORVSDI_Done(grabber);
        QCoreApplication::removePostedEvents(&widget);
        counter.report(state);
    }
}

// --- The viewer ---

// Counts at the view's paint: the picture it paints is the holder's decoded one. The main
// window's frame-ready updates and timers are timed.
PaintCounter* g_view_counter = nullptr;
WNDPROC g_view_proc = nullptr;
WNDPROC g_frame_proc = nullptr;

LRESULT CALLBACK TimingFrameProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    const auto start = std::chrono::steady_clock::now();
    const LRESULT result = CallWindowProcW(g_frame_proc, hwnd, msg, wparam, lparam);
    if ((msg == WM_FRAME_READY || msg == WM_TIMER) && g_view_counter)
        g_view_counter->handled(msg == WM_TIMER, ms_since(start));
    return result;
}

LRESULT CALLBACK CountingViewProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    const LRESULT result = CallWindowProcW(g_view_proc, hwnd, msg, wparam, lparam);
    if (msg == WM_PAINT && g_view_counter) {
        CMainFrame& frame = bench::ViewerApp::get()->frame();
        WaitForSingleObject(frame.m_mtxDisplay, INFINITE);
        g_view_counter->painted(frame.m_Holder.m_pDecoded, size_t(frame.m_Holder.m_nDecodedStride));
        ReleaseMutex(frame.m_mtxDisplay);
    }
    return result;
}

void viewer(benchmark::State& state, DWORD pixel_format) {
    bench::ViewerApp* v = bench::ViewerApp::get();
    if (!v) {
        state.SkipWithError("the viewer did not start");
        return;
    }
    HWND view = v->frame().m_wndView.m_hWnd;
    HWND main = v->frame().m_hWnd;
    for (auto _ : state) {
        PaintCounter counter;
        g_view_counter = &counter;
        g_view_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingViewProc)));
        g_frame_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TimingFrameProc)));
        v->grab(pixel_format);
        bench::pump_until([&] { return counter.done(); }, time_limit());
        SetWindowLongPtrW(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frame_proc));
        SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_view_proc));
        g_view_counter = nullptr;
        counter.report(state);
    }
}

void BM_PlainRgb(benchmark::State& state) {
    plain_loop(state, PIXEL_FORMAT_RGB_24BIT);
}
void BM_Plain10Bit(benchmark::State& state) {
    plain_loop(state, PIXEL_FORMAT_YCRCB_20BIT);
}
void BM_ViewerRgb(benchmark::State& state) {
    viewer(state, PIXEL_FORMAT_RGB_24BIT);
}
void BM_Viewer10Bit(benchmark::State& state) {
    viewer(state, PIXEL_FORMAT_YCRCB_20BIT);
}
// The plain loop first: the viewer holds the board's port until the end.
BENCHMARK(BM_PlainRgb)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Plain10Bit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewerRgb)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Viewer10Bit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::run_viewer_benchmarks(argc, argv, [](const bench::RatioReporter& r) {
        std::printf("Time: process CPU per grabbed frame without the card's thread. Frames grabbed "
                    "and not painted per 1000: dropped_per_1000 (target < 1). Longest GUI-thread "
                    "handlers: frame_ms (a new frame's update), timer_ms (the main window's "
                    "timers).\n");
        bench::print_ratio(r, "viewer / plain loop CPU per frame, RGB 24-bit", "BM_ViewerRgb",
                           "BM_PlainRgb", "target <= 1.3");
        bench::print_ratio(r, "viewer / plain loop CPU per frame, 10-bit 4:2:2", "BM_Viewer10Bit",
                           "BM_Plain10Bit", "target <= 1.3");
    });
}
