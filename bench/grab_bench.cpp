// Grabbing 1920 x 1080 10-bit frames from a stepped board through the driver and libORVSDI.so,
// driven as fast as the client's callback (a copy of the frame) returns, against the floor of
// the same work without driver and SDK: the simulated card's step (render and write) of each
// frame and the client's copy. The same floor on two threads in lock step shows what handing each
// frame from the card's thread to the client's costs by itself, and each run splits its CPU time
// between the card's step, the client's copy, the waits and the driver and SDK.
// The path and the floor with every thread on one processor show the driver and SDK alone.
// A second run holds every frame in a slow callback while more frames arrive and accounts for
// each frame the card wrote.
#include "bench_home.h"
#include "ratio_report.h"
#include "sdk_library.h"

#include <windows.h>

#include "ORVSDI.h"
#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"
#include "velm/sim/stamp.h"
#include "velm_regs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr size_t kFrameBytes = 5529600; // 640 words x 8 bytes x 1080 lines
constexpr unsigned kHeldFrames = 12;    // frames that arrive while the slow client holds one
constexpr unsigned kRingFrames = 10;    // the SDK's default ring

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

using Sdk = bench::SdkLibrary;

// One stepped 1080i50 board without audio.
velm::sim::MachineConfig rig_config() {
    velm::sim::MachineConfig config;
    velm::sim::BoardConfig board;
    board.stepped = true;
    board.audio = velm::sim::AudioContent::none;
    config.boards.push_back(board);
    return config;
}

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
        rig->machine = velm::sim::SimMachine::create(rig_config());
        if (!rig->sdk.load(ORVSDI_LIBRARY) ||
            velm::kernel::test::boot(rig->machine, VELMKD_PATH) != 0)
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
    std::atomic<double> between_callbacks_ns{0};
    std::atomic<double> callbacks_ns{0}; // CPU time inside the callback
    std::atomic<double> copies_ns{0};    // of which the copies
    std::atomic<double> entered_ns{0};   // when the last callback began
    std::atomic<double> counted_ns{0};   // when the last frame was counted

    static void Callback(void* user, const ORVSDI_FrameInfo* info) {
        auto* c = static_cast<Client*>(user);
        c->entered_ns = now_ns();
        const double entered = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
        if (c->thread_cpu_left > 0)
            c->between_callbacks_ns = c->between_callbacks_ns + (entered - c->thread_cpu_left);
        c->run(*info);
        c->thread_cpu_left = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
        c->callbacks_ns = c->callbacks_ns + (c->thread_cpu_left - entered);
    }

    void run(const ORVSDI_FrameInfo& info) {
        if (info.dwStatus != 0 || !info.lpRawBuffer || info.dwRawSize < kFrameBytes) {
            count_frame(false);
            return;
        }
        if (slow)
            hold(info);
        else
            timed_copy(info);
        count_frame(true, info.dwFrameNumber);
    }

    void timed_copy(const ORVSDI_FrameInfo& info) {
        const double cpu = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
        std::memcpy(copy.data(), info.lpRawBuffer, kFrameBytes);
        copies_ns = copies_ns + (cpu_ns(CLOCK_THREAD_CPUTIME_ID) - cpu);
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

    // Notifies after unlocking, so that the woken card thread does not block on the lock.
    void count_frame(bool good, DWORD number = 0) {
        {
            std::lock_guard guard(lock);
            ++delivered;
            if (good)
                numbers.push_back(number);
            else
                ++bad;
        }
        counted_ns = now_ns();
        changed.notify_all();
    }

    bool wait_delivered(uint64_t n, std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, limit, [&] { return delivered >= n; });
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

// CPU time of the whole process per frame, and the simulated card's step, by benchmark.
std::map<std::string, double> g_cpu_ns;
std::map<std::string, double> g_path_cpu_ns; // of the driver and SDK alone
// CPU time per frame of the card's step and of the client's copy, on their own threads.
std::map<std::string, double> g_step_cpu_ns;
std::map<std::string, double> g_copy_cpu_ns;
double g_card_ns = 0;

bool start(Rig& rig, Client& client, benchmark::State& state) {
    ORVSDI_CameraData data{};
    if (rig.sdk.StartGrab(rig.grabber, 0, 0, &data, Client::Callback, &client) !=
        ORVSDI_STATUS_OK) {
        state.SkipWithError("the grab did not start");
        return false;
    }
    return true;
}

// Steps the card whenever fewer than `ahead` frames wait for the client's callback: 1 is lock
// step (each frame delivered before the next is written), 2 lets the card write the next frame
// while the client copies one, as a card running on its own clock does.
void grab(benchmark::State& state, unsigned ahead, const char* name) {
    Rig* rig = Rig::get();
    if (!rig) {
        state.SkipWithError("no simulated board");
        return;
    }
    Client client;
    if (!start(*rig, client, state))
        return;
    // Warm up: every ring buffer written once, so that first touches of its pages are not timed.
    uint64_t frames = 0;
    for (; frames < kRingFrames; ++frames) {
        rig->board().step(1);
        client.wait_delivered(frames + 1);
    }
    const uint64_t warm = frames;
    // Wall time from the end of the card's step until the callback of its frame began (lock
    // step), or until the driver was idle again (pipelined).
    double card_ns = 0, step_cpu_ns = 0, handoff_ns = 0, back_ns = 0, dpc_wait_ns = 0, written = 0;
    auto count_handoff = [&] {
        if (ahead == 1 && written > 0) {
            handoff_ns += std::max(0.0, client.entered_ns - written);
            back_ns += std::max(0.0, now_ns() - client.counted_ns);
        }
    };
    rusage usage_before{};
    getrusage(RUSAGE_SELF, &usage_before);
    const double cpu = process_cpu_ns(), card_cpu = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
    const double callbacks = client.callbacks_ns, between = client.between_callbacks_ns,
                 copies = client.copies_ns;
    for (auto _ : state) {
        if (frames + 1 > ahead && !client.wait_delivered(frames + 1 - ahead)) {
            state.SkipWithError("a frame did not arrive");
            break;
        }
        count_handoff();
        const double before = now_ns(), step_cpu = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
        rig->board().step(1);
        step_cpu_ns += cpu_ns(CLOCK_THREAD_CPUTIME_ID) - step_cpu;
        written = now_ns();
        card_ns += written - before;
        ++frames;
        // The card's next frame comes after the driver's DPC has handled this one, as on a card
        // whose frames are milliseconds apart.
        if (ahead > 1) {
            velm::kernel::test::wait_idle(0);
            dpc_wait_ns += now_ns() - written;
        }
    }
    client.wait_delivered(frames, std::chrono::seconds(1));
    count_handoff();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double n = double(frames > warm ? frames - warm : 1);
    g_cpu_ns[name] = (process_cpu_ns() - cpu) / n;
    // Everything but the card's stepping thread and the client's callback: the driver, the SDK
    // and the kernel layer's threads that run them.
    g_path_cpu_ns[name] = g_cpu_ns[name] - (cpu_ns(CLOCK_THREAD_CPUTIME_ID) - card_cpu) / n -
                          (client.callbacks_ns - callbacks) / n;
    g_step_cpu_ns[name] = step_cpu_ns / n;
    g_copy_cpu_ns[name] = (client.copies_ns - copies) / n;
    rig->sdk.StopGrab(rig->grabber, 0);
    state.counters["fps"] = benchmark::Counter(double(frames - warm), benchmark::Counter::kIsRate);
    state.counters["lost"] = double(frames - client.numbers.size());
    g_card_ns = card_ns / n;
    state.counters["card_us"] = card_ns / n / 1e3; // the simulated card's step
    if (ahead == 1) { // interrupt, DPC and grab thread, until the callback
        state.counters["handoff_us"] = handoff_ns / n / 1e3;
        state.counters["back_us"] = back_ns / n / 1e3; // the callback's frame to the card's thread
    } else                                             // interrupt and DPC
        state.counters["dpc_wait_us"] = dpc_wait_ns / n / 1e3;
    state.counters["sdk_thread_us"] =
        (client.between_callbacks_ns - between) / n / 1e3; // grab thread outside the callback
    // Thread hand-offs (context switches) and page faults of the whole process per frame.
    state.counters["switches"] =
        double(usage.ru_nvcsw - usage_before.ru_nvcsw + usage.ru_nivcsw - usage_before.ru_nivcsw) /
        n;
    state.counters["faults"] = double(usage.ru_minflt - usage_before.ru_minflt) / n;
}

void BM_GrabPath(benchmark::State& state) {
    grab(state, 1, "BM_GrabPath");
}
BENCHMARK(BM_GrabPath)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Every thread of the process on the processor this one runs on while it lives; threads started
// meanwhile inherit it. Frames then cross no caches between processors and no hand-off wakes
// another processor.
class OneCpu {
public:
    OneCpu() {
        sched_getaffinity(0, sizeof(saved_), &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(std::max(sched_getcpu(), 0), &one);
        set_all(one);
    }
    ~OneCpu() { set_all(saved_); }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

private:
    static void set_all(const cpu_set_t& set) {
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec))
            sched_setaffinity(pid_t(std::atoi(task.path().filename().c_str())), sizeof(set), &set);
    }
    cpu_set_t saved_{};
};

void BM_GrabPathOneCpu(benchmark::State& state) {
    OneCpu pinned;
    grab(state, 1, "BM_GrabPathOneCpu");
}
BENCHMARK(BM_GrabPathOneCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_GrabPathPipelined(benchmark::State& state) {
    grab(state, 2, "BM_GrabPathPipelined");
}
BENCHMARK(BM_GrabPathPipelined)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The floor: a board of its own, stepped as the rig's is, writing each frame into the next buffer
// of a ring as large as the SDK's through a port that maps the ring as plain memory (the card's
// render and write, as the simulated card does them), and the client's copy out of that buffer.
// Loading a pointer queue before each frame is the only register work the floor does.
class RingPort final : public velm::sim::DmaPort {
public:
    static constexpr uint64_t kBase = 0x10000000;
    static constexpr size_t kPage = VELM_DMA_PAGE_SIZE;
    static constexpr size_t kFramePages = (kFrameBytes + kPage - 1) / kPage;
    static constexpr size_t kListsAt = kRingFrames * kFramePages * kPage;
    static constexpr size_t kBytes = kListsAt + kRingFrames * kFramePages * 8;

    // The frames first, page-aligned as the SDK's ring is, then one pointer list per frame.
    RingPort() {
        std::memset(memory_.get(), 1, kBytes);
        for (size_t f = 0; f < kRingFrames; ++f)
            for (size_t p = 0; p < kFramePages; ++p) {
                const uint64_t entry = kBase + (f * kFramePages + p) * kPage;
                std::memcpy(memory_.get() + kListsAt + (f * kFramePages + p) * 8, &entry, 8);
            }
    }
    uint64_t list(uint64_t frame) const {
        return kBase + kListsAt + frame % kRingFrames * kFramePages * 8;
    }
    BYTE* buffer(uint64_t frame) {
        return memory_.get() + frame % kRingFrames * kFramePages * kPage;
    }

    bool read(uint64_t bus, void* data, size_t size) override {
        BYTE* host = at(bus, size);
        if (host)
            std::memcpy(data, host, size);
        return host != nullptr;
    }
    bool write(uint64_t bus, const void* data, size_t size) override {
        BYTE* host = at(bus, size);
        if (host)
            std::memcpy(host, data, size);
        return host != nullptr;
    }
    size_t write_pages(uint64_t bus, const void* data, size_t size, size_t) override {
        return write(bus, data, size) ? size : 0;
    }

private:
    BYTE* at(uint64_t bus, size_t size) {
        if (bus < kBase || bus - kBase + size > kBytes)
            return nullptr;
        return memory_.get() + (bus - kBase);
    }
    struct Free {
        void operator()(BYTE* p) const { std::free(p); }
    };
    std::unique_ptr<BYTE, Free> memory_{
        static_cast<BYTE*>(std::aligned_alloc(kPage, (kBytes + kPage - 1) / kPage * kPage))};
};

struct Floor {
    std::shared_ptr<velm::sim::SimMachine> machine = velm::sim::SimMachine::create(rig_config());
    velm::sim::Board& card = *machine->board(0);
    RingPort port;
    std::vector<BYTE> client = std::vector<BYTE>(kFrameBytes);
    double step_cpu_ns = 0, copy_cpu_ns = 0; // on the threads that step and copy

    Floor() {
        card.attach_dma(&port);
        card.write64(0, REG_CONTROL, 1); // capture on, 10-bit frames
    }
    ~Floor() { card.attach_dma(nullptr); }

    // Queue n % 2 takes frame n: the card alternates its queues.
    void card_write(uint64_t frame) {
        const unsigned q = unsigned(frame % 2);
        card.write64(0, REG_PTRQ_SIZE, RingPort::kFramePages);
        card.write64(0, REG_PTRQ_ADDRESS, port.list(frame));
        card.write64(0, REG_PTRQ_CONTROL, velm_bit(q == 0 ? VELM_PTRQ1_LOAD : VELM_PTRQ2_LOAD));
        const double cpu = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
        card.step(1);
        step_cpu_ns += cpu_ns(CLOCK_THREAD_CPUTIME_ID) - cpu;
    }
    void client_copy(uint64_t frame) {
        const double cpu = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
        std::memcpy(client.data(), port.buffer(frame), kFrameBytes);
        benchmark::DoNotOptimize(client.data());
        benchmark::ClobberMemory();
        copy_cpu_ns += cpu_ns(CLOCK_THREAD_CPUTIME_ID) - cpu;
    }
    bool wrote(uint64_t frames) const { return card.counters(0).completed == frames; }
};

void floor_counters(benchmark::State& state, const Floor& floor, uint64_t frames, double cpu,
                    const char* name) {
    const double n = double(frames ? frames : 1);
    g_cpu_ns[name] = (process_cpu_ns() - cpu) / n;
    g_step_cpu_ns[name] = floor.step_cpu_ns / n;
    g_copy_cpu_ns[name] = floor.copy_cpu_ns / n;
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    if (!floor.wrote(frames))
        state.SkipWithError("the floor's card did not write every frame");
}

// Both on one thread, one frame after the other.
void floor_one_thread(benchmark::State& state, const char* name) {
    Floor floor;
    uint64_t frames = 0;
    const double cpu = process_cpu_ns();
    for (auto _ : state) {
        floor.card_write(frames);
        floor.client_copy(frames);
        ++frames;
    }
    floor_counters(state, floor, frames, cpu, name);
}

void BM_GrabFloor(benchmark::State& state) {
    floor_one_thread(state, "BM_GrabFloor");
}
BENCHMARK(BM_GrabFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_GrabFloorOneCpu(benchmark::State& state) {
    OneCpu pinned;
    floor_one_thread(state, "BM_GrabFloorOneCpu");
}
BENCHMARK(BM_GrabFloorOneCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The card's writes on this thread, the client's copies on another, the card at most `ahead`
// frames ahead of the copies: with 2 the floor of the pipelined grab; with 1 the floor's work in
// lock step handed between two threads, as the path hands each frame from the card to the client.
void floor_two_threads(benchmark::State& state, unsigned ahead, const char* name) {
    Floor floor;
    std::mutex lock;
    std::condition_variable changed;
    uint64_t written = 0, copied = 0;
    bool done = false;
    // Lock step: wall time from the end of a write until its copy began, and from the end of the
    // copy until the card's thread went on.
    double written_at = 0, copied_at = 0, handoff_ns = 0, back_ns = 0;
    std::thread client([&] {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return done || copied < written; });
            if (copied == written)
                return;
            handoff_ns += now_ns() - written_at;
            guard.unlock();
            floor.client_copy(copied);
            guard.lock();
            ++copied;
            copied_at = now_ns();
            changed.notify_all();
        }
    });
    const double cpu = process_cpu_ns();
    for (auto _ : state) {
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return written - copied < ahead; });
            if (written > 0)
                back_ns += now_ns() - copied_at;
        }
        floor.card_write(written);
        std::lock_guard guard(lock);
        ++written;
        written_at = now_ns();
        changed.notify_all();
    }
    {
        std::lock_guard guard(lock);
        done = true;
        changed.notify_all();
    }
    client.join();
    floor_counters(state, floor, written, cpu, name);
    if (ahead == 1 && written > 1) {
        state.counters["handoff_us"] = handoff_ns / double(written) / 1e3;
        state.counters["back_us"] = back_ns / double(written - 1) / 1e3;
    }
}

void BM_GrabFloorPipelined(benchmark::State& state) {
    floor_two_threads(state, 2, "BM_GrabFloorPipelined");
}
BENCHMARK(BM_GrabFloorPipelined)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_GrabFloorTwoThreads(benchmark::State& state) {
    floor_two_threads(state, 1, "BM_GrabFloorTwoThreads");
}
BENCHMARK(BM_GrabFloorTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
    bench::BenchHome home("velm_grab_bench");
    if (!home.made())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::print_ratio(reporter, "grab path / floor, lock step", "BM_GrabPath", "BM_GrabFloor",
                       "target < 1.10");
    bench::print_ratio(reporter, "grab path / floor, card one frame ahead", "BM_GrabPathPipelined",
                       "BM_GrabFloorPipelined", "target < 1.10");
    // What handing each frame to another thread costs without driver and SDK.
    bench::print_ratio(reporter, "floor on two threads / floor, lock step",
                       "BM_GrabFloorTwoThreads", "BM_GrabFloor", "no target: the bound");
    bench::print_ratio(reporter, "grab path / floor on two threads, lock step", "BM_GrabPath",
                       "BM_GrabFloorTwoThreads", "target < 1.10");
    // The driver and SDK alone: no frame crosses between processors in either.
    bench::print_ratio(reporter, "grab path / floor, lock step, every thread on one processor",
                       "BM_GrabPathOneCpu", "BM_GrabFloorOneCpu", "target < 1.10");
    for (auto [path, floor] : {std::pair{"BM_GrabPath", "BM_GrabFloor"},
                               std::pair{"BM_GrabPathOneCpu", "BM_GrabFloorOneCpu"},
                               std::pair{"BM_GrabPath", "BM_GrabFloorTwoThreads"},
                               std::pair{"BM_GrabPathPipelined", "BM_GrabFloorPipelined"}}) {
        const double a = g_cpu_ns[path], b = g_cpu_ns[floor], added = g_path_cpu_ns[path];
        if (a <= 0 || b <= 0)
            continue;
        std::printf("CPU time per frame: %s %.0f us, %s %.0f us, added %.0f us (%.3f)\n", path,
                    a / 1e3, floor, b / 1e3, (a - b) / 1e3, a / b);
        std::printf("CPU time per frame of driver and SDK (%s): %.0f us; floor plus it / floor "
                    "%.3f (target < 1.10)\n",
                    path, added / 1e3, (b + added) / b);
        // The rest of the added time: the same card step and copy, slower in the path, and the
        // hand-offs between the card's thread and the client's (waits and wake-ups).
        std::printf(
            "  split, path (floor): card step %.0f us (%.0f), client's copy %.0f us (%.0f), "
            "card and client outside these %.0f us (%.0f), driver and SDK %.0f us (0)\n",
            g_step_cpu_ns[path] / 1e3, g_step_cpu_ns[floor] / 1e3, g_copy_cpu_ns[path] / 1e3,
            g_copy_cpu_ns[floor] / 1e3,
            (a - added - g_step_cpu_ns[path] - g_copy_cpu_ns[path]) / 1e3,
            (b - g_step_cpu_ns[floor] - g_copy_cpu_ns[floor]) / 1e3, added / 1e3);
    }
    // Part of both the path and the floor.
    if (g_card_ns > 0)
        std::printf("simulated card step (render and write): %.0f us a frame\n", g_card_ns / 1e3);
    if (Rig* rig = Rig::get()) {
        rig->sdk.Done(rig->grabber);
        velm::kernel::test::shutdown();
    }
    benchmark::Shutdown();
    return 0;
}
