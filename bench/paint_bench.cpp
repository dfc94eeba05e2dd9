// Painting a 1920x1080 BGR frame into a 1080p window, offscreen: through GDI (SetDIBitsToDevice
// into a memory DC, then BitBlt to the paint DC; or StretchDIBits 1:1 to the paint DC) against
// a widget that draws the buffer as a QImage of BGR888. Frames per second and ratios are printed
// after the run; none of them is asserted.
#include "ratio_report.h"

#include "velm/ui/surface.h"

#include <wingdi.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The frame as the viewer holds it: BGR rows, top line first.
const std::vector<uint8_t>& frame() {
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kWidth) * kHeight * 3);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = uint8_t(i * 31 / 7);
        return p;
    }();
    return pixels;
}

BITMAPINFO frame_header() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A 1080p window whose paint event runs `paint` with the painter on its backing store.
class Window : public QWidget {
public:
    explicit Window(std::function<void(QPainter&)> paint) : paint_(std::move(paint)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kWidth, kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

// Each frame is a paint event into an XRGB image the size of the window, as a backing store is.
void run_frames(benchmark::State& state, Window& window) {
    QImage backing_store(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state)
        window.render(&backing_store);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_QImageBaseline(benchmark::State& state) {
    Window window([](QPainter& painter) {
        QImage image(frame().data(), kWidth, kHeight, kWidth * 3, QImage::Format_BGR888);
        painter.drawImage(0, 0, image);
    });
    run_frames(state, window);
}

void BM_GdiMemoryDcBitBlt(benchmark::State& state) {
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, kWidth, kHeight);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const BITMAPINFO info = frame_header();
    Window window([&](QPainter& painter) {
        HDC dc = velm::ui::create_painter_dc(&painter);
        SetDIBitsToDevice(memory, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, frame().data(), &info,
                          DIB_RGB_COLORS);
        BitBlt(dc, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
        velm::ui::release_painter_dc(dc);
    });
    run_frames(state, window);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

void BM_GdiStretchDIBits(benchmark::State& state) {
    const BITMAPINFO info = frame_header();
    Window window([&](QPainter& painter) {
        HDC dc = velm::ui::create_painter_dc(&painter);
        StretchDIBits(dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, frame().data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);
        velm::ui::release_painter_dc(dc);
    });
    run_frames(state, window);
}

BENCHMARK(BM_QImageBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdiMemoryDcBitBlt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdiStretchDIBits)->Unit(benchmark::kMillisecond);

void print_fps(const bench::RatioReporter& r, const char* what, const char* name) {
    if (double t = r.time(name); t > 0)
        std::printf("%-52s %8.1f fps  (target 120)\n", what, 1e9 / t);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_fps(reporter, "QImage BGR888 widget (baseline)", "BM_QImageBaseline");
    print_fps(reporter, "(a) SetDIBitsToDevice + BitBlt in WM_PAINT", "BM_GdiMemoryDcBitBlt");
    print_fps(reporter, "(b) StretchDIBits 1:1 in WM_PAINT", "BM_GdiStretchDIBits");
    // Time ratio baseline / ours is our frame rate over the baseline's.
    bench::print_ratio(reporter, "(a) fps / baseline fps", "BM_QImageBaseline",
                       "BM_GdiMemoryDcBitBlt", "target >= 0.8");
    bench::print_ratio(reporter, "(b) fps / baseline fps", "BM_QImageBaseline",
                       "BM_GdiStretchDIBits", "target >= 0.8");
    benchmark::Shutdown();
    return 0;
}
