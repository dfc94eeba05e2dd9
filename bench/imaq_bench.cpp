// Frames of a stepped 1080p25 board delivered to the image-acquisition toolbox through the adaptor
// VelmoraIMAQ.so, driven as fast as the toolbox takes them, against the SDK's own grab through
// libORVSDI.so whose callback decodes the same frames and copies each once more into a buffer of
// its own, as a kit frame does; in both formats. Also the kit's copy of a frame alone.
#include "bench_home.h"
#include "bench_machine.h"
#include "ratio_report.h"
#include "sdk_library.h"

#include <windows.h>

#include "ORVSDI.h"
#include "toolbox/toolbox.h"
#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace kit = ::imaqkit;
using velm::imaqhost::Acquisition;
using velm::imaqhost::Toolbox;
using velm::imaqhost::VideoInput;

constexpr unsigned kWidth = 1920, kHeight = 1080;
constexpr unsigned kWarmFrames = 10; // every ring buffer written once before timing
constexpr auto kWait = std::chrono::seconds(20);

double cpu_ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// One stepped 1080p25 board without audio, the adaptor's video input object and an SDK grabber.
struct Rig {
    std::shared_ptr<velm::sim::SimMachine> machine;
    Toolbox toolbox;
    VideoInput* object = nullptr;
    bench::SdkLibrary sdk;
    void* grabber = nullptr;

    static Rig* get() {
        static Rig* rig = make();
        return rig;
    }
    velm::sim::Board& board() const { return *machine->board(0); }

private:
    static Rig* make() {
        auto* rig = new Rig;
        rig->machine =
            bench::boot_stepped_board(VELMKD_PATH, "1080p25", velm::sim::AudioContent::none);
        std::string error;
        if (!rig->machine || !velm::imaqhost::register_adaptor(VELMORAIMAQ_PATH, error) ||
            !rig->sdk.load(ORVSDI_LIBRARY))
            return nullptr;
        rig->object = rig->toolbox.videoinput("velmoraimaq", 1, "", error);
        rig->grabber = rig->sdk.Init();
        if (!rig->object || !rig->grabber) {
            std::fprintf(stderr, "imaq_bench: %s\n", error.c_str());
            return nullptr;
        }
        return rig;
    }
};

// Process CPU time and frames of every run of a benchmark, repetitions summed.
struct CpuUse {
    double ns = 0;
    uint64_t frames = 0;
};
std::map<std::string, CpuUse> g_cpu;

void count(benchmark::State& state, const char* name, uint64_t frames, double cpu_before) {
    const double ns = cpu_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu_before;
    g_cpu[name].ns += ns;
    g_cpu[name].frames += frames;
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["cpu_us"] = ns / double(frames ? frames : 1) / 1e3;
}

// Warms up (every ring buffer written once), then steps and takes one frame an iteration.
template <class One>
void run_frames(benchmark::State& state, const char* name, const uint64_t& frames, One& one) {
    for (unsigned i = 0; i < kWarmFrames; ++i)
        one();
    const uint64_t warm = frames;
    const double cpu = cpu_ns(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
        if (!one()) {
            state.SkipWithError("a frame did not arrive");
            break;
        }
    count(state, name, frames - warm, cpu);
}

// The toolbox's side: each frame stepped, kept by the kit, then taken and freed.
void kit_grab(benchmark::State& state, const char* format, const char* name) {
    Rig* rig = Rig::get();
    if (!rig) {
        state.SkipWithError("no rig");
        return;
    }
    VideoInput& object = *rig->object;
    std::string error;
    if (object.engine().set_property("Format", format) != velm::imaqkit::Engine::SetResult::done ||
        !object.start(Acquisition{UINT64_MAX, 1, kWait}, error)) {
        state.SkipWithError("the acquisition did not start");
        return;
    }
    uint64_t frames = 0;
    auto one = [&] {
        rig->board().step(1);
        ++frames;
        if (!object.engine().wait_kept(frames, kWait))
            return false;
        object.engine().take_frames();
        return true;
    };
    run_frames(state, name, frames, one);
    object.stop();
}

// The SDK's own grab: the callback decodes into a buffer it keeps and copies the picture once
// more into a new buffer, which the consumer frees.
struct SdkClient {
    bench::SdkLibrary* sdk = nullptr;
    ORVSDI_CameraData* data = nullptr;
    DWORD output = 0;
    std::vector<uint8_t> decoded;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<uint8_t[]>> copies;
    uint64_t delivered = 0;

    static void Callback(void* user, const ORVSDI_FrameInfo* info) {
        auto* c = static_cast<SdkClient*>(user);
        if (info->dwStatus != 0 || !info->lpRawBuffer)
            return;
        int stride = 0;
        c->sdk->Decode(c->data, info->lpRawBuffer, nullptr, &stride, c->output, nullptr, nullptr);
        const size_t size = size_t(stride) * c->data->CameraStatus.Height;
        c->decoded.resize(size);
        if (c->sdk->Decode(c->data, info->lpRawBuffer, c->decoded.data(), &stride, c->output,
                           nullptr, nullptr) != ORVSDI_STATUS_OK)
            return;
        std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
        std::memcpy(copy.get(), c->decoded.data(), size);
        std::lock_guard guard(c->lock);
        c->copies.push_back(std::move(copy));
        ++c->delivered;
        c->changed.notify_all();
    }
    bool take(uint64_t n) {
        std::unique_lock guard(lock);
        if (!changed.wait_for(guard, kWait, [&] { return delivered >= n; }))
            return false;
        auto taken = std::exchange(copies, {});
        guard.unlock();
        return true;
    }
};

void sdk_grab(benchmark::State& state, DWORD pixel_format, const char* name) {
    Rig* rig = Rig::get();
    if (!rig) {
        state.SkipWithError("no rig");
        return;
    }
    ORVSDI_CameraData data{};
    data.PixelFormat = pixel_format;
    SdkClient client;
    client.sdk = &rig->sdk;
    client.data = &data;
    client.output = pixel_format;
    if (rig->sdk.GetDMAAccess(rig->grabber, 0) != ORVSDI_STATUS_OK ||
        rig->sdk.StartGrab(rig->grabber, 0, 0, &data, SdkClient::Callback, &client) !=
            ORVSDI_STATUS_OK) {
        state.SkipWithError("the grab did not start");
        return;
    }
    uint64_t frames = 0;
    auto one = [&] {
        rig->board().step(1);
        return client.take(++frames);
    };
    run_frames(state, name, frames, one);
    rig->sdk.StopGrab(rig->grabber, 0);
    rig->sdk.ReleaseDMAAccess(rig->grabber, 0);
}

void BM_KitGrabRGB(benchmark::State& state) {
    kit_grab(state, " RGB_24bit", "BM_KitGrabRGB");
}
void BM_SdkGrabRGB(benchmark::State& state) {
    sdk_grab(state, PIXEL_FORMAT_RGB_24BIT, "BM_SdkGrabRGB");
}
void BM_KitGrabYCrCb(benchmark::State& state) {
    kit_grab(state, "YCrCb_20bit", "BM_KitGrabYCrCb");
}
void BM_SdkGrabYCrCb(benchmark::State& state) {
    sdk_grab(state, PIXEL_FORMAT_YCRCB_16BIT, "BM_SdkGrabYCrCb");
}
BENCHMARK(BM_KitGrabRGB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SdkGrabRGB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_KitGrabYCrCb)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SdkGrabYCrCb)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A kit frame made, its picture copied in, and freed.
void kit_copy(benchmark::State& state, int frame_type) {
    const size_t bytes = size_t(kWidth) * kHeight * velm::imaqkit::bytes_per_pixel(frame_type);
    std::vector<uint8_t> picture(bytes, 0x5A);
    for (auto _ : state) {
        velm::imaqkit::FramePtr frame(velm::imaqkit::Frame::make(frame_type, kWidth, kHeight));
        frame->setImage(picture.data(), kWidth, kHeight, 0, 0);
        benchmark::DoNotOptimize(frame->image());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
void BM_KitCopyRGB(benchmark::State& state) {
    kit_copy(state, kit::frametypes::BGR24_PACKED);
}
void BM_KitCopyYCrCb(benchmark::State& state) {
    kit_copy(state, kit::frametypes::YCBYCR16_PACKED);
}
BENCHMARK(BM_KitCopyRGB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_KitCopyYCrCb)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    bench::BenchHome home("velm_imaq_bench");
    if (!home.made())
        return 1;
    bench::RatioReporter reporter;
    if (!bench::run_interleaved(argc, argv, 5, reporter))
        return 1;
    // Times per frame: the SDK's over the kit's is the kit's frame rate over the SDK's.
    bench::print_ratio(reporter, "frames per second, kit / SDK grab, RGB", "BM_SdkGrabRGB",
                       "BM_KitGrabRGB", "target >= 0.9");
    bench::print_ratio(reporter, "frames per second, kit / SDK grab, YCrCb", "BM_SdkGrabYCrCb",
                       "BM_KitGrabYCrCb", "target >= 0.9");
    for (const auto& [name, use] : g_cpu)
        if (use.frames)
            std::printf("CPU time per frame, %s: %.0f us\n", name.c_str(),
                        use.ns / double(use.frames) / 1e3);
    if (Rig* rig = Rig::get()) {
        rig->toolbox.reset();
        rig->sdk.Done(rig->grabber);
        velm::kernel::test::shutdown();
    }
    benchmark::Shutdown();
    return 0;
}
