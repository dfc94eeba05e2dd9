// Frames per second of the video capture filter of VelmCapture.so on a stepped 1080i50 board,
// stepped as fast as frames are consumed, into a recording sink that hashes every byte, side by
// side with libORVSDI.so's grab whose callback does the same work (the woven copy into YUY2, or
// the decode to bottom-up RGB24, then the same hash). Also the filter into the AVI Mux and the
// File Writer, with the process's CPU time per frame.
#include "ratio_report.h"

#include "bench_machine.h"
#include "capture_graph.h"
#include "velm/com/ptr.h"
#include "velm/dshow/testing/graph_host.h"
#include "velm/dshow/testing/recording_sink.h"
#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"

#include <ORVSDI.h>
#include <VelmCapture.h>
#include <objbase.h>
#include <windows.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// Benchmarks that all pull frames from one shared board, which is booted and has its capture
// module registered when the first of them calls Rig::get. Each loop steps the board by one frame
// and then blocks until the consumer's count reaches the number of frames stepped, so one
// iteration covers a frame from the card's step to the end of its consumption. The frames are
// consumed by a sink filter, by a callback that signals a condition variable, or by a file-writing
// graph. main sets the home directory before anything runs and forms the ratios once all the runs
// are over.
CFactoryTemplate g_Templates[] = {{nullptr, nullptr, nullptr, nullptr, nullptr}};
// The DirectShow base classes expect the program to define this table and its count. No classes
// are served here, so the count is 0 and the null entry just gives the array an element.
int g_cTemplates = 0;

namespace {

using velm::com::ComPtr;
using velm::dshow::testing::GraphHost;
using velm::dshow::testing::RecordingSink;

// This clock sums the CPU time of all threads of the process, so the card's simulation and the
// driver's work count as well as the consumer's. A double holds whole nanoseconds exactly up to
// 2^53, about 104 days.
double process_cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// The module registered, one stepped 1080i50 board of colour bars without audio booted.
struct Rig {
    std::shared_ptr<velm::sim::SimMachine> machine;
    ORVSDI_HGRABBER grabber = nullptr; // libORVSDI.so's, for the peer

    static Rig* get() {
        // make runs once, on first use. A null result is kept too, so after a failed boot each
        // later benchmark skips instead of trying again.
        static Rig* rig = make();
        return rig;
    }
    velm::sim::Board& board() const { return *machine->board(0); }
    // Returns once the kernel layer is idle, so the handling of one frame cannot overlap the next
    // step. The wait falls inside the timed loop of every benchmark alike.
    void step() const {
        board().step(1);
        velm::kernel::test::wait_idle(0);
    }

private:
    static Rig* make() {
        // COM must be up before video_filter creates the filter; the benchmarks ensure this by
        // calling Rig::get first.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        const std::string path = VELMCAPTURE_MODULE;
        // Widens the path byte by byte, which is right for ASCII paths only.
        HMODULE module = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
        if (!reg || FAILED(reg()))
            return nullptr;
        auto* rig = new Rig;
        rig->machine =
            bench::boot_stepped_board(VELMKD_PATH, "1080i50", velm::sim::AudioContent::none);
        if (!rig->machine)
            return nullptr;
        return rig;
    }
};

// The video filter of the module with its pin set to capability `caps`.
ComPtr<IBaseFilter> video_filter(int caps) {
    ComPtr<IBaseFilter> filter;
    CoCreateInstance(CLSID_VelmCapture, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     filter.put_void());
    if (!filter)
        return filter;
    ComPtr<IAMStreamConfig> config;
    velm::dshow::testing::find_pin(filter.get(), PINDIR_OUTPUT, false)
        ->QueryInterface(IID_IAMStreamConfig, config.put_void());
    AM_MEDIA_TYPE* mt = nullptr;
    BYTE scc[128] = {};
    // Compares with S_OK because an index past the last capability returns S_FALSE, which is a
    // success code. The media type is allocated for the caller, who frees it. The format has to be
    // set before the pin is connected, as connecting settles the media type.
    if (config && config->GetStreamCaps(caps, &mt, scc) == S_OK) {
        config->SetFormat(mt);
        DeleteMediaType(mt);
    }
    return filter;
}

void BM_Filter(benchmark::State& state, int caps) {
    Rig* rig = Rig::get();
    if (!rig)
        return state.SkipWithError("no rig");
    HRESULT hr = S_OK;
    auto* sink = new RecordingSink(&hr);
    ComPtr<IBaseFilter> sink_filter = ComPtr<IBaseFilter>::share(sink);
    ComPtr<IBaseFilter> filter = video_filter(caps);
    GraphHost host;
    if (!filter || host.add(filter.get(), u"capture") != S_OK || host.add(sink, u"sink") != S_OK ||
        host.connect(filter.get(), sink) != S_OK || host.run() != S_OK)
        return state.SkipWithError("graph");
    size_t frames = 0;
    // Taken after the graph runs, so building and connecting it are not counted.
    const double cpu = process_cpu_ns();
    for (auto _ : state) {
        rig->step();
        if (!sink->wait_samples(++frames))
            return state.SkipWithError("no sample");
    }
    // Nanoseconds to microseconds, then per frame: 1.2e9 ns over 200 frames gives 6000.
    state.counters["cpu_us_per_frame"] = (process_cpu_ns() - cpu) / 1e3 / double(frames);
    host.stop();
}

// The peer's client: the same work as the filter's fill and the sink's hash.
struct Client {
    int caps = 0;
    ORVSDI_CameraData data{};
    std::vector<uint8_t> out;
    std::mutex lock;
    std::condition_variable changed;
    size_t frames = 0;

    static void Callback(void* user, const ORVSDI_FrameInfo* info) {
        static_cast<Client*>(user)->frame(*info);
    }
    void frame(const ORVSDI_FrameInfo& info) {
        // A frame that fails here is not counted, so the benchmark's wait for it runs into its
        // time limit.
        if (info.dwStatus != 0 || !info.lpRawBuffer)
            return;
        const ORVSDI_CameraStatus& s = data.CameraStatus;
        const long bytes = caps == 0 ? 2 : 3;
        // Rows are padded to 4 bytes: 1920 pixels take 3840 bytes in YUY2 and 5760 in RGB24, while
        // 1366 pixels in RGB24 take 4100 rather than 4098.
        const long stride = ((long(s.Width) * bytes * 8 + 31) / 32) * 4;
        // Allocates on the first frame only, as long as the size stays the same.
        out.resize(size_t(stride) * s.Height);
        const auto* raw = static_cast<const uint8_t*>(info.lpRawBuffer);
        if (caps == 0) {
            for (long r = 0; r < s.Height; ++r) {
                // With Mode set, the raw frame holds one field after the other. For 1080 lines,
                // output rows 0, 1, 2 and 1079 come from raw rows 0, 540, 1 and 1079; for an odd
                // height the first field has the extra line.
                const long from = s.Mode ? ((r % 2 == 0) ? r / 2 : (s.Height + 1) / 2 + r / 2) : r;
                std::memcpy(out.data() + r * stride, raw + from * stride, size_t(stride));
            }
        } else {
            // A negative stride from the start of the last row writes the picture bottom-up: at
            // 1080 lines of 5760 bytes the first row lands at offset 6215040.
            INT negative = -INT(stride);
            ORVSDI_Decode(&data, raw, out.data() + (s.Height - 1) * stride, &negative,
                          PIXEL_FORMAT_RGB_24BIT, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(velm::dshow::testing::fnv1a(out.data(), out.size()));
        // The frame is counted only after its copy and hash, so a waiter wakes when all the work
        // is done. The hash itself runs outside the lock.
        std::lock_guard g(lock);
        ++frames;
        changed.notify_all();
    }
    bool wait(size_t n) {
        std::unique_lock g(lock);
        return changed.wait_for(g, std::chrono::seconds(20), [&] { return frames >= n; });
    }
};

void BM_SdkGrab(benchmark::State& state, int caps) {
    Rig* rig = Rig::get();
    if (!rig)
        return state.SkipWithError("no rig");
    ORVSDI_HGRABBER grabber = ORVSDI_Init();
    if (!grabber || ORVSDI_GetDMAAccess(grabber, 0) != ORVSDI_STATUS_OK)
        return state.SkipWithError("no grabber");
    Client client;
    client.caps = caps;
    client.data.PixelFormat = caps == 0 ? PIXEL_FORMAT_YCRCB_16BIT : PIXEL_FORMAT_RGB_24BIT;
    if (ORVSDI_StartGrab(grabber, 0, 0, &client.data, Client::Callback, &client) != 0)
        return state.SkipWithError("no grab");
    size_t frames = 0;
    const double cpu = process_cpu_ns();
    for (auto _ : state) {
        rig->step();
        if (!client.wait(++frames))
            return state.SkipWithError("no frame");
    }
    state.counters["cpu_us_per_frame"] = (process_cpu_ns() - cpu) / 1e3 / double(frames);
    // The grab stops while client is still alive, since the callback writes through a pointer to
    // it.
    ORVSDI_StopGrab(grabber, 0);
    ORVSDI_Done(grabber);
}

// The filter into the AVI Mux and the File Writer, through velm-dshow-capture's library.
void BM_FilterToAvi(benchmark::State& state, int caps) {
    Rig* rig = Rig::get();
    if (!rig)
        return state.SkipWithError("no rig");
    velm::dshow::capture::CaptureOptions options;
    options.video = u"Velmora Capture Video";
    options.video_caps = caps;
    // Relies on main having set the variable before the benchmarks run.
    options.output = std::filesystem::path(std::getenv("VELMORA_HOME")) / "bench.avi";
    velm::dshow::capture::CaptureGraph graph;
    std::string error;
    if (FAILED(graph.Build(options, error)) || FAILED(graph.Run()))
        return state.SkipWithError(error.c_str());
    uint64_t frames = 0;
    const double cpu = process_cpu_ns();
    for (auto _ : state) {
        rig->step();
        if (!graph.Wait(++frames, 20))
            return state.SkipWithError("graph error");
    }
    state.counters["cpu_us_per_frame"] = (process_cpu_ns() - cpu) / 1e3 / double(frames);
    graph.Stop();
}

// Real time is used because the measuring thread mostly sleeps while other threads do the work;
// its own CPU time would miss them.
BENCHMARK_CAPTURE(BM_Filter, YUY2, 0)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SdkGrab, YUY2, 0)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Filter, RGB24, 1)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SdkGrab, RGB24, 1)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FilterToAvi, YUY2, 0)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char home[] = "/tmp/velm_dshow_capture_bench_XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("VELMORA_HOME", home, 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Frames per second of the filter over the SDK grab's: the grab's time over the filter's.
    bench::print_ratio(reporter, "filter fps / SDK grab fps, YUY2", "BM_SdkGrab/YUY2",
                       "BM_Filter/YUY2", "target >= 0.9");
    // A grab of 9 ms a frame against a filter of 10 ms gives 0.9, just on target.
    bench::print_ratio(reporter, "filter fps / SDK grab fps, RGB24", "BM_SdkGrab/RGB24",
                       "BM_Filter/RGB24", "target >= 0.9");
    // The kernel layer is shut down before its home directory is removed.
    velm::kernel::test::shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
