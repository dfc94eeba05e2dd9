// Grabbing 1920 x 1080 10-bit frames from a stepped board through the driver and libORVSDI.so,
// driven as fast as the client's callback (a copy of the frame) returns, against the floor of
// the same work without driver and SDK: the card's write of each frame and the client's copy.
// A second run holds every frame in a slow callback while more frames arrive and accounts for
// each frame the card wrote.
#include "ratio_report.h"

#include <windows.h>

#include "ORVSDI.h"
#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"
#include "velm/sim/stamp.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr size_t kFrameBytes = 5529600; // 640 words x 8 bytes x 1080 lines
constexpr unsigned kHeldFrames = 12;    // frames that arrive while the slow client holds one

double cpu_ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}
double process_cpu_ns() {
    return cpu_ns(CLOCK_PROCESS_CPUTIME_ID);
}
double now_ns() {
    return cpu_ns(CLOCK_MONOTONIC);
}

// The few exports the benchmark calls, bound after VELMORA_HOME is set.
struct Sdk {
    decltype(&ORVSDI_Init) Init = nullptr;
    decltype(&ORVSDI_Done) Done = nullptr;
    decltype(&ORVSDI_GetDMAAccess) GetDMAAccess = nullptr;
    decltype(&ORVSDI_StartGrab) StartGrab = nullptr;
    decltype(&ORVSDI_StopGrab) StopGrab = nullptr;
    decltype(&ORVSDI_GetGrabStat) GetGrabStat = nullptr;

    bool load() {
        const std::string path = ORVSDI_LIBRARY;
        HMODULE module = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        if (!module)
            return false;
        bind(module, Init, "ORVSDI_Init");
        bind(module, Done, "ORVSDI_Done");
        bind(module, GetDMAAccess, "ORVSDI_GetDMAAccess");
        bind(module, StartGrab, "ORVSDI_StartGrab");
        bind(module, StopGrab, "ORVSDI_StopGrab");
        bind(module, GetGrabStat, "ORVSDI_GetGrabStat");
        return Init && Done && GetDMAAccess && StartGrab && StopGrab && GetGrabStat;
    }
    template <class F> static void bind(HMODULE module, F& f, const char* name) {
        f = reinterpret_cast<F>(GetProcAddress(module, name));
    }
};

// One booted machine with a stepped 1080i50 board and an open grabber holding port 0.
struct Rig {
    Sdk sdk;
    std::shared_ptr<velm::sim::SimMachine> machine;
    void* grabber = nullptr;

    static Rig* get() {
        static Rig* rig = make();
        return rig;
    }
    velm::sim::Board& board() const { return *machine->board(0); }

private:
    static Rig* make() {
        auto* rig = new Rig;
        velm::sim::MachineConfig config;
        velm::sim::BoardConfig board;
        board.stepped = true;
        board.audio = velm::sim::AudioContent::none;
        config.boards.push_back(board);
        rig->machine = velm::sim::SimMachine::create(config);
        if (!rig->sdk.load() || velm::kernel::test::boot(rig->machine, VELMKD_PATH) != 0)
            return nullptr;
        rig->grabber = rig->sdk.Init();
        if (!rig->grabber || rig->sdk.GetDMAAccess(rig->grabber, 0) != ORVSDI_STATUS_OK)
            return nullptr;
        return rig;
    }
};

// The client: copies every frame out of the ring. Slow, it holds each frame until released and
// checks that the frame did not change meanwhile.
struct Client {
    std::vector<BYTE> copy = std::vector<BYTE>(kFrameBytes);
    bool slow = false;
    velm::sim::RawLayout layout{0, 1920, 1080, true, 0};

    std::mutex lock;
    std::condition_variable changed;
    uint64_t delivered = 0;
    bool holding = false;
    bool released = false;
    std::vector<DWORD> numbers;
    uint64_t overwritten = 0;
    uint64_t bad = 0;
    // CPU time of the grab thread between callbacks: the SDK's loop and its requests.
    double thread_cpu_left = 0;
    double between_callbacks_ns = 0;

    static void Callback(void* user, const ORVSDI_FrameInfo* info) {
        auto* c = static_cast<Client*>(user);
        const double entered = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
        if (c->thread_cpu_left > 0)
            c->between_callbacks_ns += entered - c->thread_cpu_left;
        c->run(*info);
        c->thread_cpu_left = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
    }

    void run(const ORVSDI_FrameInfo& info) {
        if (info.dwStatus != 0 || !info.lpRawBuffer || info.dwRawSize < kFrameBytes) {
            count_frame(false);
            return;
        }
        if (slow)
            hold(info);
        else
            std::memcpy(copy.data(), info.lpRawBuffer, kFrameBytes);
        count_frame(true, info.dwFrameNumber);
    }

    void hold(const ORVSDI_FrameInfo& info) {
        const auto before = velm::sim::read_frame_stamp(info.lpRawBuffer, kFrameBytes, layout);
        std::unique_lock guard(lock);
        holding = true;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
        released = holding = false;
        guard.unlock();
        const auto after = velm::sim::read_frame_stamp(info.lpRawBuffer, kFrameBytes, layout);
        if (!before || before != after)
            ++overwritten;
        std::memcpy(copy.data(), info.lpRawBuffer, kFrameBytes);
    }

    void count_frame(bool good, DWORD number = 0) {
        std::lock_guard guard(lock);
        ++delivered;
        if (good)
            numbers.push_back(number);
        else
            ++bad;
        changed.notify_all();
    }

    bool wait_delivered(uint64_t n) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return delivered >= n; });
    }
    bool wait_holding() {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return holding; });
    }
    void release() {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

double g_cpu_ns_grab = 0;
double g_card_ns = 0; // real time per frame in the simulated card's step
double g_cpu_ns_floor = 0;

bool start(Rig& rig, Client& client, benchmark::State& state) {
    ORVSDI_CameraData data{};
    if (rig.sdk.StartGrab(rig.grabber, 0, 0, &data, Client::Callback, &client) !=
        ORVSDI_STATUS_OK) {
        state.SkipWithError("the grab did not start");
        return false;
    }
    return true;
}

void BM_GrabPath(benchmark::State& state) {
    Rig* rig = Rig::get();
    if (!rig) {
        state.SkipWithError("no simulated board");
        return;
    }
    Client client;
    if (!start(*rig, client, state))
        return;
    uint64_t frames = 0;
    double card_ns = 0;
    const double cpu = process_cpu_ns();
    for (auto _ : state) {
        const double before = now_ns();
        rig->board().step(1);
        card_ns += now_ns() - before;
        if (!client.wait_delivered(++frames)) {
            state.SkipWithError("a frame did not arrive");
            break;
        }
    }
    g_cpu_ns_grab = (process_cpu_ns() - cpu) / double(frames ? frames : 1);
    rig->sdk.StopGrab(rig->grabber, 0);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["lost"] = double(frames - client.numbers.size());
    const double n = double(frames ? frames : 1);
    g_card_ns = card_ns / n;
    state.counters["card_us"] = card_ns / n / 1e3; // the simulated card's step
    state.counters["sdk_thread_us"] =
        client.between_callbacks_ns / n / 1e3; // grab thread outside the callback
}
BENCHMARK(BM_GrabPath)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The card's write of the frame into the ring, and the client's copy out of it.
void BM_GrabFloor(benchmark::State& state) {
    std::vector<BYTE> card(kFrameBytes, 0x5A), ring(kFrameBytes), client(kFrameBytes);
    uint64_t frames = 0;
    const double cpu = process_cpu_ns();
    for (auto _ : state) {
        std::memcpy(ring.data(), card.data(), kFrameBytes);
        std::memcpy(client.data(), ring.data(), kFrameBytes);
        benchmark::DoNotOptimize(client.data());
        benchmark::ClobberMemory();
        ++frames;
    }
    g_cpu_ns_floor = (process_cpu_ns() - cpu) / double(frames ? frames : 1);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GrabFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Every frame is held while kHeldFrames more arrive: the driver reuses the oldest completed frames
// the client has not locked, never the one it holds, and every frame the card wrote is either
// delivered, reused unseen or still waiting when the grab stops.
void BM_SlowClient(benchmark::State& state) {
    Rig* rig = Rig::get();
    if (!rig) {
        state.SkipWithError("no simulated board");
        return;
    }
    const auto card_before = rig->board().counters(0);
    Client client;
    client.slow = true;
    if (!start(*rig, client, state))
        return;
    uint64_t stepped = 0;
    for (auto _ : state) {
        rig->board().step(1);
        ++stepped;
        if (!client.wait_holding()) {
            state.SkipWithError("no frame arrived");
            break;
        }
        // One frame at a time: the driver loads each next transfer in its DPC.
        for (unsigned i = 0; i < kHeldFrames; ++i) {
            rig->board().step(1);
            velm::kernel::test::wait_idle(0);
        }
        stepped += kHeldFrames;
        client.release();
    }
    ORVSDI_GrabStat stat{};
    rig->sdk.GetGrabStat(rig->grabber, 0, &stat);
    client.slow = false;
    client.release();
    rig->sdk.StopGrab(rig->grabber, 0);
    const auto card = rig->board().counters(0);

    const auto& n = client.numbers;
    uint64_t reused = 0;
    for (size_t i = 1; i < n.size(); ++i)
        reused += n[i] - n[i - 1] - 1;
    const uint64_t written = card.completed - card_before.completed;
    const uint64_t seen_span = n.empty() ? 0 : n.back() - n.front() + 1;
    const uint64_t dropped = card.dropped - card_before.dropped;
    const bool accounted =
        stepped == written + dropped && written == n.size() + reused + (written - seen_span);
    std::printf("slow client: %llu frames stepped, %llu written by the card, %zu delivered, "
                "%llu reused unseen, %llu after the last delivered or before the first, %llu "
                "dropped by the card (statistics: %u), %llu overwritten while held; every frame "
                "accounted for: %s\n",
                (unsigned long long)stepped, (unsigned long long)written, n.size(),
                (unsigned long long)reused, (unsigned long long)(written - seen_span),
                (unsigned long long)dropped, stat.DropCount, (unsigned long long)client.overwritten,
                accounted ? "yes" : "NO");
    state.counters["delivered"] = double(n.size());
    state.counters["reused"] = double(reused);
    state.counters["overwritten"] = double(client.overwritten);
}
BENCHMARK(BM_SlowClient)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    char home[] = "/tmp/velm_grab_bench_XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("VELMORA_HOME", home, 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::print_ratio(reporter, "grab path / floor (card write + client copy)", "BM_GrabPath",
                       "BM_GrabFloor", "target < 1.10");
    // The simulated card renders each frame and writes it page by page through the kernel
    // layer's DMA port, far slower than the one copy a card's write costs the host; this ratio
    // puts one copy in place of the simulated card's step.
    const double grab = reporter.time("BM_GrabPath"), floor = reporter.time("BM_GrabFloor");
    if (grab > 0 && floor > 0 && g_card_ns > 0)
        std::printf("%-52s %8.3f  (card step %.0f us replaced by one copy; target < 1.10)\n",
                    "grab path with the card's write as one copy / floor",
                    (grab - g_card_ns + floor / 2) / floor, g_card_ns / 1e3);
    if (g_cpu_ns_grab > 0 && g_cpu_ns_floor > 0)
        std::printf("CPU time per frame: grab path %.0f us, floor %.0f us, added by driver and "
                    "SDK %.0f us\n",
                    g_cpu_ns_grab / 1e3, g_cpu_ns_floor / 1e3,
                    (g_cpu_ns_grab - g_cpu_ns_floor) / 1e3);
    if (Rig* rig = Rig::get()) {
        rig->sdk.Done(rig->grabber);
        velm::kernel::test::shutdown();
    }
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
