// Grabs through the acquisition interface hAcqVelmora-Halcon90.so driven by the simulated host
// (snap, three host images, the split into planes) against a loop of ORVSDI_SnapFrames alone
// through libORVSDI.so, on one stepped 1080i50 board that a thread of its own steps at the
// input's frame rate (25 frames a second; VELM_BENCH_FRAME_MS sets another period, 0 steps as
// fast as it can). Also the split of a frame alone, progressive and interlaced, against a plain
// scalar loop.
#include "bench_home.h"
#include "bench_machine.h"
#include "ratio_report.h"
#include "sdk_library.h"

#include <windows.h>

#include "ORVSDI.h"
#include "host/host.h"
#include "ippi.h"
#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using velm::halconhost::Host;
using velm::halconhost::Images;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr unsigned kWarmGrabs = 5;

std::chrono::milliseconds frame_period() {
    const char* text = std::getenv("VELM_BENCH_FRAME_MS");
    return std::chrono::milliseconds(text ? std::atoi(text) : 40);
}

// One stepped 1080i50 board without audio, stepped frame after frame by a thread while the
// benchmarks run; the host with the interface loaded, and the SDK library.
struct Rig {
    std::shared_ptr<velm::sim::SimMachine> machine;
    std::unique_ptr<Host> host;
    bench::SdkLibrary sdk;
    void* grabber = nullptr;
    std::atomic<bool> stepping{true};
    std::thread stepper;

    static Rig* get() {
        static Rig* rig = make();
        return rig;
    }
    ~Rig() {
        stepping = false;
        if (stepper.joinable())
            stepper.join();
    }

private:
    static Rig* make() {
        auto* rig = new Rig;
        rig->machine =
            bench::boot_stepped_board(VELMKD_PATH, "1080i50", velm::sim::AudioContent::none);
        if (!rig->machine || !rig->sdk.load(ORVSDI_LIBRARY) || !(rig->grabber = rig->sdk.Init())) {
            std::fprintf(stderr, "halcon_bench: no board\n");
            return nullptr;
        }
        // A snap waits for the stepper's next frame, however slow the machine.
        if (rig->sdk.GetDMAAccess(rig->grabber, 0) != ORVSDI_STATUS_OK ||
            rig->sdk.SetSnapTimeout(rig->grabber, 0, 20000) != ORVSDI_STATUS_OK)
            return nullptr;
        rig->sdk.ReleaseDMAAccess(rig->grabber, 0);
        rig->host = std::make_unique<Host>(4);
        rig->stepper = std::thread([rig, period = frame_period()] {
            velm::sim::Board& b = *rig->machine->board(0);
            auto next = std::chrono::steady_clock::now();
            while (rig->stepping) {
                b.step(1);
                velm::kernel::test::wait_idle(0);
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
        return rig;
    }
};

// The host's grab: one frame snapped, three images made and the frame split into them.
void BM_HalconGrab(benchmark::State& state) {
    Rig* rig = Rig::get();
    if (!rig) {
        state.SkipWithError("no rig");
        return;
    }
    velm::halconhost::OpenParams params;
    params.set(HACQ_DEF_COLOR_SPACE, std::string("rgb")).set(HACQ_DEF_BITS_PER_CHANNEL, 8);
    Host::Handle handle = 0;
    if (rig->host->open(HALCON90_PATH, params, handle) != HACQ_OK) {
        state.SkipWithError("the open failed");
        return;
    }
    Images images;
    for (unsigned i = 0; i < kWarmGrabs; ++i)
        rig->host->grab(handle, images);
    for (auto _ : state)
        if (rig->host->grab(handle, images) != HACQ_OK) {
            state.SkipWithError("a grab failed");
            break;
        }
    state.counters["grabs_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    images.clear();
    rig->host->close(handle);
}

// The SDK's snap alone into a buffer of the frame's size.
void BM_SdkSnap(benchmark::State& state) {
    Rig* rig = Rig::get();
    if (!rig || rig->sdk.GetDMAAccess(rig->grabber, 0) != ORVSDI_STATUS_OK) {
        state.SkipWithError("no access to port 0");
        return;
    }
    ORVSDI_CameraData data{};
    data.PixelFormat = PIXEL_FORMAT_RGB_24BIT;
    DWORD frame_size = 0;
    rig->sdk.SnapFrames(rig->grabber, 0, &data, nullptr, 0, &frame_size);
    std::vector<uint8_t> buffer(frame_size);
    auto snap = [&] {
        return rig->sdk.SnapFrames(rig->grabber, 0, &data, buffer.data(), DWORD(buffer.size()),
                                   &frame_size) == ORVSDI_STATUS_OK;
    };
    for (unsigned i = 0; i < kWarmGrabs; ++i)
        snap();
    for (auto _ : state)
        if (!snap()) {
            state.SkipWithError("a snap failed");
            break;
        }
    state.counters["grabs_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    rig->sdk.ReleaseDMAAccess(rig->grabber, 0);
}
BENCHMARK(BM_HalconGrab)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SdkSnap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A frame of blue-green-red pixels and three planes, split as the interface splits: in one pass,
// or field 1 to the even rows and field 2 to the odd ones.
struct Split {
    std::vector<Ipp8u> frame = std::vector<Ipp8u>(size_t(kWidth) * kHeight * 3);
    std::vector<Ipp8u> planes[3];
    Split() {
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = Ipp8u(i * 13 + i / 4096);
        for (auto& plane : planes)
            plane.resize(size_t(kWidth) * kHeight);
    }
};

void scalar_split(const Ipp8u* src, Ipp8u* const dst[3], int step, int rows) {
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < kWidth; ++x, src += 3)
            for (int c = 0; c < 3; ++c)
                dst[c][size_t(y) * step + x] = src[c];
}

template <bool Interlaced, bool Scalar> void split(benchmark::State& state) {
    Split s;
    for (auto _ : state) {
        Ipp8u* const even[3] = {s.planes[0].data(), s.planes[1].data(), s.planes[2].data()};
        const int step = Interlaced ? 2 * kWidth : kWidth;
        const int rows = Interlaced ? kHeight / 2 : kHeight;
        for (int field = 0; field < (Interlaced ? 2 : 1); ++field) {
            const Ipp8u* src = s.frame.data() + size_t(field) * rows * kWidth * 3;
            Ipp8u* const dst[3] = {even[0] + field * kWidth, even[1] + field * kWidth,
                                   even[2] + field * kWidth};
            if (Scalar)
                scalar_split(src, dst, step, rows);
            else
                ippiCopy_8u_C3P3R(src, kWidth * 3, dst, step, {kWidth, rows});
        }
        benchmark::DoNotOptimize(s.planes[0].data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.frame.size()));
}
void BM_SplitProgressive(benchmark::State& state) {
    split<false, false>(state);
}
void BM_ScalarSplitProgressive(benchmark::State& state) {
    split<false, true>(state);
}
void BM_SplitInterlaced(benchmark::State& state) {
    split<true, false>(state);
}
void BM_ScalarSplitInterlaced(benchmark::State& state) {
    split<true, true>(state);
}
BENCHMARK(BM_SplitProgressive)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ScalarSplitProgressive)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SplitInterlaced)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ScalarSplitInterlaced)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    bench::BenchHome home("velm_halcon_bench");
    if (!home.made())
        return 1;
    bench::RatioReporter reporter;
    if (!bench::run_interleaved(argc, argv, 5, reporter))
        return 1;
    // Times per grab: the snap's over the interface's is the interface's grab rate over the snap's.
    bench::print_ratio(reporter, "grabs per second, interface / snap alone", "BM_SdkSnap",
                       "BM_HalconGrab", "target >= 0.9");
    bench::print_ratio(reporter, "split, progressive, scalar loop / ippiCopy_8u_C3P3R",
                       "BM_ScalarSplitProgressive", "BM_SplitProgressive", "faster when > 1");
    bench::print_ratio(reporter, "split, interlaced, scalar loop / ippiCopy_8u_C3P3R",
                       "BM_ScalarSplitInterlaced", "BM_SplitInterlaced", "faster when > 1");
    if (Rig* rig = Rig::get()) {
        rig->stepping = false;
        rig->stepper.join();
        rig->host.reset();
        rig->sdk.Done(rig->grabber);
        velm::kernel::test::shutdown();
    }
    benchmark::Shutdown();
    return 0;
}
