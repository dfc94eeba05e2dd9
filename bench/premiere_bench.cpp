// Frames a second recorded by the record module (its parts, driven by the simulated host): from
// selector 5 to the end of selector 7, N stepped 1080i50 frames with audio, YUY2 and RGB24, side
// by side with a plain recorder on the same board (the SDK's grab copying each frame and block,
// one thread decoding into the same movie-writer calls). Then 20 s on a free-running board: the
// CPU time per frame of the threads the streams' start made (the grabs and the player's) and the
// longest the recording queue grew.
#include "ratio_report.h"

#include "bench_home.h"
#include "bench_machine.h"
#include "recorder/recorder.h"
#include "session/session.h"

#include "TalMovieMaker.h"
#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"
#include "velm/ui/gui_thread.h"
#include "velm/ui/modal_hook.h"
#include "velm/win32/text.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using velm::premierehost::Session;
using velm::premierehost::SessionOptions;
using velm::premierehost::VideoChoice;
using Clock = std::chrono::steady_clock;

// Both recorders step this many frames in an iteration, so their iteration times compare directly;
// at 1080i50 that is two seconds of video.
constexpr unsigned kFrames = 50;

// Set by main before a benchmark runs; movie_file puts it in front of the names of the recordings.
std::string g_home;

// The stepped board that BM_Recorder and BM_Plain share. It is made on first use and never
// deleted.
struct Rig {
    std::shared_ptr<velm::sim::SimMachine> machine;

    static Rig* get() {
        // The static is initialised once, a null result included: when the board does not boot, it
        // is not tried again and the benchmarks skip with an error.
        static Rig* rig = make();
        return rig;
    }
    // Both recorders advance the board through this one call, so the cost of producing a frame
    // weighs the same on each side of the ratio.
    void step() const {
        machine->board(0)->step(1);
        velm::kernel::test::wait_idle(0);
    }

private:
    static Rig* make() {
        auto* rig = new Rig;
        rig->machine =
            bench::boot_stepped_board(VELMKD_PATH, "1080i50", velm::sim::AudioContent::tone);
        if (!rig->machine)
            return nullptr;
        return rig;
    }
};

std::u16string movie_file(const char* name) {
    return velm::win32::to_utf16(g_home + "/" + name);
}

// A session of the host up to its running streams, in the format asked.
std::unique_ptr<Session> open_session(bool rgb) {
    SessionOptions o;
    o.entry = RecEntry;
    auto session = std::make_unique<Session>(o);
    // The calls run in this order and the first that fails ends the chain.
    if (!session->load() || session->startup() != REC_STARTUP_READY || session->open() != 0)
        return nullptr;
    // The hook answers the options dialog in place of a user, so it must be in place before
    // show_options and is cleared right after, lest it answer a later modal dialog.
    velm::ui::set_modal_hook(velm::premierehost::options_chooser(
        rgb ? VideoChoice::rgb24 : VideoChoice::yuy2, std::nullopt));
    session->show_options();
    velm::ui::set_modal_hook({});
    if (session->preview_window() != 0 || session->start_streams() != 0)
        return nullptr;
    return session;
}

// One session with running streams serves all the iterations. Only the span from start_recording
// to the end of stop_recording is timed; preparing and releasing the movie stay outside it, as in
// BM_Plain.
void BM_Recorder(benchmark::State& state, bool rgb) {
    Rig* rig = Rig::get();
    auto session = rig ? open_session(rgb) : nullptr;
    if (!session)
        return state.SkipWithError("no session");
    for (auto _ : state) {
        if (session->prep_record(movie_file("recorder.avi")) != 0)
            return state.SkipWithError("prep");
        const auto start = Clock::now();
        if (session->start_recording() != 0)
            return state.SkipWithError("start");
        for (unsigned i = 0; i < kFrames; ++i) {
            rig->step();
            if (session->capture_step() != 0)
                return state.SkipWithError("step");
        }
        session->stop_recording();
        // Taken after stop_recording, so work the recorder put off until the stop counts against
        // it too.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        session->release_movie();
    }
    session->close();
    session->shutdown();
    // With manual time this gives frames per second: an iteration of 0.5 s reports 50 / 0.5 = 100.
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

// The plain recorder: the SDK's grabs copy, one thread decodes and writes.
struct Plain {
    ORVSDI_HGRABBER grabber = nullptr;
    ORVSDI_CameraData video{}, audio{};
    bool rgb = false;
    UINT movie = 0;
    // Guards queue, recording, stop and frames_queued, which the SDK's callbacks, the writer
    // thread and the benchmark loop share.
    std::mutex lock;
    std::condition_variable changed;
    struct Item {
        // A copy of the SDK's raw buffer, so that the writer can decode it after the callback has
        // returned.
        std::vector<uint8_t> data;
        DWORD count;
        bool video;
    };
    std::deque<Item> queue;
    bool recording = false, stop = false;
    // Video frames queued since the recording began, not the length of the queue: the writer does
    // not lower it, which lets the benchmark loop wait for frame i by number.
    size_t frames_queued = 0;

    // Runs for both streams. The user pointer is the address of video_user or audio_user; both
    // hold the same Plain, so the value gives the object and the address tells which stream
    // called.
    static void Callback(void* user, const ORVSDI_FrameInfo* info) {
        auto* self = *static_cast<Plain**>(user);
        const bool video = static_cast<Plain**>(user) == &self->video_user;
        if (info->dwStatus != DMA_STATUS_OK || !info->lpRawBuffer)
            return;
        std::lock_guard guard(self->lock);
        // The grabs run across all iterations, so what arrives between two recordings is dropped
        // here.
        if (!self->recording)
            return;
        const auto* raw = static_cast<const uint8_t*>(info->lpRawBuffer);
        self->queue.push_back({{raw, raw + info->dwRawSize}, info->dwCount, video});
        if (video)
            ++self->frames_queued;
        // Two kinds of waiter share this condition variable, the writer and the benchmark loop, so
        // waking just one could wake the wrong one.
        self->changed.notify_all();
    }
    // These point back at the object itself, so a Plain must stay where it was made.
    Plain* video_user = this;
    Plain* audio_user = this;

    // Body of the writer thread, one per iteration: takes items in order of arrival, decodes video
    // and passes audio on as it came, until stop is set and the queue is drained.
    void write() {
        const ORVSDI_CameraStatus& s = video.CameraStatus;
        // With Mode set, Rate counts fields, two to a frame: 50 becomes 25.
        const DWORD fps = s.Mode ? s.Rate / 2 : s.Rate;
        const int bytes = rgb ? 3 : 2;
        // Rounds a row up to a multiple of 4 bytes: 1920 RGB24 pixels take 5760 bytes, and 1919
        // pixels (5757 bytes) are padded to 5760 as well.
        const int stride = ((s.Width * bytes * 8 + 31) / 32) * 4;
        std::vector<uint8_t> pixels(size_t(stride) * s.Height);
        ULONGLONG v = 0, a = 0;
        for (;;) {
            Item item;
            {
                std::unique_lock guard(lock);
                // Once awake, an empty queue can only mean stop, so items still queued at the stop
                // are written before the thread ends.
                changed.wait(guard, [&] { return stop || !queue.empty(); });
                if (queue.empty())
                    return;
                // Moved out so that the decoding and writing below run without the lock and the
                // callbacks can go on queueing.
                item = std::move(queue.front());
                queue.pop_front();
            }
            if (item.video) {
                // RGB is stored bottom-up: decoding starts at the last row and steps backwards. At
                // 1920 x 1080 the first line goes to offset 1079 * 5760 = 6215040.
                INT out_stride = rgb ? -stride : stride;
                uint8_t* out = rgb ? pixels.data() + size_t(s.Height - 1) * stride : pixels.data();
                ORVSDI_Decode(&video, item.data.data(), out, &out_stride, rgb ? 2 : 1, nullptr,
                              nullptr);
                // The time is worked out from the frame's number, so rounding does not add up: at
                // 25 frames a second frame 3 gets 3 * 10000000 / 25 = 1200000, times 10.
                TalMovieMakerAddMovieFrame2(movie, pixels.data(), UINT(pixels.size()),
                                            10 * (v * 10'000'000 / fps), v);
                ++v;
            } else {
                // Audio blocks have their own counter but are timed at the frame rate, so block 3
                // gets the same time as frame 3. Each count stands for 6 bytes, the size of two
                // packed 24-bit samples.
                TalMovieMakerAddAudioSample2(movie, item.data.data(), item.count * 6,
                                             10 * (a * 10'000'000 / fps), a);
                ++a;
            }
        }
    }
};

// The grabs start once, ahead of the loop, and only the recording flag opens and closes them to
// the queue. Each iteration makes a new movie and a new writer thread.
void BM_Plain(benchmark::State& state, bool rgb) {
    Rig* rig = Rig::get();
    if (!rig)
        return state.SkipWithError("no rig");
    Plain p;
    p.rgb = rgb;
    p.grabber = ORVSDI_Init();
    p.video.PixelFormat = rgb ? PIXEL_FORMAT_RGB_24BIT : PIXEL_FORMAT_YCRCB_16BIT;
    p.audio.AudioSampleFormat = AUDIO_FORMAT_24BIT;
    // Port 1 carries the audio and port 0 the video; DMA access to both is taken before either
    // grab starts.
    if (!p.grabber || ORVSDI_GetDMAAccess(p.grabber, 1) != ORVSDI_STATUS_OK ||
        ORVSDI_GetDMAAccess(p.grabber, 0) != ORVSDI_STATUS_OK ||
        ORVSDI_StartGrab(p.grabber, 1, 0, &p.audio, Plain::Callback, &p.audio_user) !=
            ORVSDI_STATUS_OK ||
        ORVSDI_StartGrab(p.grabber, 0, 0, &p.video, Plain::Callback, &p.video_user) !=
            ORVSDI_STATUS_OK)
        return state.SkipWithError("grab");
    // A reference into the structure given to StartGrab, read only once the grab has started; the
    // writer takes its picture size from the same place.
    const ORVSDI_CameraStatus& s = p.video.CameraStatus;
    const UINT pixel = rgb ? MOVIE_PIXEL_RGB24 : MOVIE_PIXEL_YUY2;
    for (auto _ : state) {
        p.movie = 0;
        TalMovieMakerInitEx(s.Width, s.Height, s.Mode ? s.Rate / 2.0 : s.Rate, &pixel, &p.movie);
        TalMovieMakerSetAudioStream(p.movie, 24);
        const std::u16string file = movie_file("plain.avi");
        const auto start = Clock::now();
        TalMovieMakerStartMovieRecord(p.movie, file.c_str());
        {
            // Must come before the writer starts: stop is still true from the iteration before,
            // and with an empty queue the new thread would end at once.
            std::lock_guard guard(p.lock);
            p.recording = true;
            p.stop = false;
            p.frames_queued = 0;
        }
        std::thread writer([&] { p.write(); });
        for (unsigned i = 0; i < kFrames; ++i) {
            rig->step();
            std::unique_lock guard(p.lock);
            // Waits until the frame just stepped is queued, not until it is written, so the writer
            // may fall behind. For i = 0 the count must reach 1.
            p.changed.wait(guard, [&] { return p.frames_queued > i; });
        }
        {
            // Both flags change under one lock: no callback can append after this, so a writer
            // that finds the queue empty has written everything.
            std::lock_guard guard(p.lock);
            p.recording = false;
            p.stop = true;
            p.changed.notify_all();
        }
        // The writer still adds to the movie until it ends, so the join precedes the stop. It is
        // inside the timed span, which makes a backlog count.
        writer.join();
        TalMovieMakerStopMovieRecord(p.movie);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        TalMovieMakerRelease(p.movie);
    }
    // The callbacks use p, a local, so both grabs have to end before this function returns.
    for (BYTE port : {0, 1}) {
        ORVSDI_StopGrab(p.grabber, port);
        ORVSDI_ReleaseDMAAccess(p.grabber, port);
    }
    ORVSDI_Done(p.grabber);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

// main looks the results up as function/case, such as BM_Recorder/YUY2, so a renamed case must be
// renamed there too.
BENCHMARK_CAPTURE(BM_Recorder, YUY2, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plain, YUY2, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recorder, RGB24, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plain, RGB24, true)->UseManualTime()->Unit(benchmark::kMillisecond);

// The entries of the task directory are named by thread id. Two such sets, taken before and after
// a call, show the threads it made.
std::set<std::string> thread_ids() {
    std::set<std::string> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.insert(entry->d_name);
        closedir(dir);
    }
    return ids;
}

// User and system time of a thread of this process, in nanoseconds.
double thread_cpu_ns(const std::string& id) {
    FILE* f = std::fopen(("/proc/self/task/" + id + "/stat").c_str(), "r");
    if (!f)
        return 0;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    // The thread's name stands in parentheses and may itself hold spaces or a closing one, so the
    // fields are counted from the last.
    const char* after = std::strrchr(text, ')');
    if (!n || !after)
        return 0;
    unsigned long utime = 0, stime = 0;
    // Fields after the name: state, then 10 numbers before utime and stime.
    std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    // The times are in clock ticks: at 100 ticks a second, 250 ticks are 2.5e9 ns and anything
    // under 10 ms is lost.
    return double(utime + stime) * 1e9 / double(sysconf(_SC_CLK_TCK));
}

// 20 s of recording from a free-running board: the grab threads' CPU per frame, the queue's peak.
void free_running() {
    velm::sim::MachineConfig config;
    config.boards.emplace_back();
    auto machine = velm::sim::SimMachine::create(config);
    if (velm::kernel::test::boot(machine, VELMKD_PATH) != 0)
        return;
    SessionOptions o;
    o.entry = RecEntry;
    Session session(o);
    if (!session.load() || session.startup() != REC_STARTUP_READY || session.open() != 0)
        return;
    session.preview_window();
    // Taken after the preview window and just before the streams start, so that threads from the
    // earlier steps are left out.
    const auto before = thread_ids();
    if (session.start_streams() != 0)
        return;
    std::vector<std::string> started;
    for (const auto& id : thread_ids())
        if (!before.count(id))
            started.push_back(id);
    session.prep_record(movie_file("free.avi"));
    // Becomes a difference: the totals before recording are subtracted here and those at the end
    // added, so 2 s before and 5 s after leave 3 s.
    double cpu = 0;
    for (const auto& id : started)
        cpu -= thread_cpu_ns(id);
    session.start_recording();
    size_t peak = 0;
    int32_t steps = 0;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end && session.capture_step() == 0) {
        ++steps;
        RecorderState* s = GetRecorderState();
        // The module's own mutex guards its queue. The length is sampled once a captured step, so
        // a shorter burst between two samples is not seen.
        WaitForSingleObject(s->m_hQueueLock, INFINITE);
        peak = std::max(peak, s->m_Queue.size());
        ReleaseMutex(s->m_hQueueLock);
    }
    // Read before the recording and the streams are stopped, because a thread that has ended reads
    // as 0 and would spoil the difference.
    for (const auto& id : started)
        cpu += thread_cpu_ns(id);
    session.stop_recording();
    session.release_movie();
    session.close();
    session.shutdown();
    // Nanoseconds over frames over 1000 give microseconds: 3e9 ns for 500 frames print as 6000.
    // With no frame recorded it prints 0.
    std::printf("free-running 20 s: %d frames recorded, CPU per frame of the %zu threads the "
                "streams' start made: %.0f us, peak queue %zu buffers\n",
                steps, started.size(), steps ? cpu / steps / 1e3 : 0.0, peak);
}

} // namespace

int main(int argc, char** argv) {
    bench::BenchHome home("velm_premiere_bench");
    if (!home.made())
        return 1;
    // VELMORA_HOME must be set by now, as a string cannot be made from a null pointer.
    g_home = std::getenv("VELMORA_HOME");
    setenv("VELMORA_AUDIO", "null", 1);
    // Qt picks its platform when the application object is made, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program's name; the benchmark flags are left for run_interleaved.
    // QApplication keeps a reference to this count, so it must outlive app.
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    velm::ui::GuiThread gui;
    bench::RatioReporter reporter;
    if (!bench::run_interleaved(argc, argv, 3, reporter))
        return 1;
    // Time per iteration is the inverse of speed, so the plain recorder's time goes on top: 500 ms
    // against 550 ms prints 0.909.
    bench::print_ratio(reporter, "frames per second, recorder / plain recorder, YUY2",
                       "BM_Plain/YUY2", "BM_Recorder/YUY2", "target >= 0.9");
    bench::print_ratio(reporter, "frames per second, recorder / plain recorder, RGB24",
                       "BM_Plain/RGB24", "BM_Recorder/RGB24", "target >= 0.9");
    // Boots a machine of its own, so it comes after the last use of the stepped board.
    free_running();
    velm::kernel::test::shutdown();
    benchmark::Shutdown();
    return 0;
}
