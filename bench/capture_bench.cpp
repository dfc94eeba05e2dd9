// Captures of 1080i50 RGB 24-bit from a free-running board at real rate, 1000 frames each, into a
// RAM-backed folder: a series of BMP files and an AVI clip (uncompressed), through the viewer's
// capture queue and saving thread (FreezeLive on, the capture's total limit ending it) against a
// plain loop whose grab callback hands a copy of each frame to a worker that decodes and writes it
// with the same SDK writer or movie-writer calls. Each file is read back afterwards: the frame
// numbers the card stamped into the pictures tell the frames grabbed over the capture and the ones
// lost. Reported per case: frames written and lost, the longest queue (the viewer's sampled every
// 10 ms on a thread whose time is left out) and process CPU time per frame without the simulated
// card's thread (the benchmark's time). The date stamp's cost per frame is timed on its own.
// Nothing is asserted.
//
// Run it as live_bench is run (a screen for the viewer, e.g. under xvfb-run); it needs about
// 6.5 GB free in /dev/shm at a time (VELM_CAPTURE_FRAMES sets the frame count, default 1000).
#include "ratio_report.h"
#include "viewer_rig.h"

#include "TalMovieMaker.h"
#include "capture/capture_lock.h"
#include "resource.h"
#include "stamps/letter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::kHeight;
using bench::kWidth;

constexpr size_t kPictureBytes = size_t(kWidth) * kHeight * 3;

unsigned capture_frames() {
    return bench::count_from_environment("VELM_CAPTURE_FRAMES", 1000);
}

std::chrono::seconds time_limit() {
    return std::chrono::seconds(60 + capture_frames() / 5); // 25 frames a second, with room
}

// Where the files go: RAM-backed, emptied after each case.
fs::path out_folder() {
    static const fs::path folder = [] {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        char pattern[] = "velm_capture_bench_XXXXXX";
        fs::path path = base / pattern;
        std::string text = path.string();
        return fs::path(mkdtemp(text.data()) ? text : "");
    }();
    return folder;
}

// The stamped number of a picture held bottom-up or top-down.
std::optional<uint32_t> stamp_either_way(const std::vector<BYTE>& picture) {
    if (auto number = bench::stamp_of(picture.data(), kWidth * 3))
        return number;
    std::vector<BYTE> flipped(picture.size());
    const size_t line = kWidth * 3;
    for (size_t y = 0; y < kHeight; ++y)
        std::memcpy(flipped.data() + y * line, picture.data() + (kHeight - 1 - y) * line, line);
    return bench::stamp_of(flipped.data(), line);
}

// The numbers stamped into the pictures of the files a case wrote.
struct Judgement {
    std::set<uint32_t> numbers;
    unsigned unreadable = 0;

    void add(const std::vector<BYTE>& picture) {
        if (auto number = stamp_either_way(picture))
            numbers.insert(*number);
        else
            ++unreadable;
    }
    unsigned span() const { return numbers.empty() ? 0 : *numbers.rbegin() - *numbers.begin() + 1; }
};

void judge_bmp_files(const fs::path& folder, Judgement& judgement) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".bmp")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        in.seekg(54); // file and info headers of a 24-bit picture
        std::vector<BYTE> picture(kPictureBytes);
        if (in.read(reinterpret_cast<char*>(picture.data()), std::streamsize(picture.size())))
            judgement.add(picture);
        else
            ++judgement.unreadable;
    }
}

// Walks the RIFF lists (AVI and its extensions) for video chunks of one picture each.
void judge_avi_chunks(std::ifstream& in, uint64_t offset, uint64_t end, Judgement& judgement) {
    while (offset + 8 <= end) {
        char id[4];
        uint32_t size = 0;
        in.seekg(std::streamoff(offset));
        in.read(id, 4);
        in.read(reinterpret_cast<char*>(&size), 4);
        if (!in)
            return;
        if (std::memcmp(id, "RIFF", 4) == 0 || std::memcmp(id, "LIST", 4) == 0) {
            judge_avi_chunks(in, offset + 12, std::min<uint64_t>(end, offset + 8 + size),
                             judgement);
        } else if ((id[2] == 'd' && (id[3] == 'b' || id[3] == 'c')) && size == kPictureBytes) {
            std::vector<BYTE> picture(kPictureBytes);
            in.read(reinterpret_cast<char*>(picture.data()), std::streamsize(size));
            judgement.add(picture);
        }
        offset += 8 + uint64_t(size) + (size & 1);
    }
}

void judge_files(const fs::path& folder, bool avi, Judgement& judgement) {
    if (!avi) {
        judge_bmp_files(folder, judgement);
        return;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".avi")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        judge_avi_chunks(in, 0, fs::file_size(entry.path()), judgement);
    }
}

// What a case measured while it ran.
struct Run {
    double cpu_ns = 0; // process CPU without the card's thread
    size_t peak_queue = 0;
    bool finished = false;
};

void report(benchmark::State& state, const Run& run, const fs::path& folder, bool avi) {
    Judgement judgement;
    judge_files(folder, avi, judgement);
    std::error_code ec;
    fs::remove_all(folder, ec);
    const unsigned written = unsigned(judgement.numbers.size());
    if (!run.finished || written == 0) {
        state.SkipWithError(("the capture did not end: " + std::to_string(written) +
                             " frames written, " + std::to_string(judgement.unreadable) +
                             " pictures without a readable stamp")
                                .c_str());
        return;
    }
    state.SetIterationTime(run.cpu_ns / written / 1e9); // the ratios compare CPU per frame
    state.counters["written"] = written;
    state.counters["lost"] = double(judgement.span() - written);
    state.counters["unreadable"] = judgement.unreadable;
    state.counters["peak_queue"] = double(run.peak_queue);
    state.counters["cpu_us"] = run.cpu_ns / written / 1e3;
}

// CPU time of the process without the card's thread, from construction to now.
class CpuClock {
public:
    CpuClock() : cpu_(bench::process_cpu_ns()), card_(bench::LiveMachine::get()->card_cpu_ns()) {}
    double elapsed() const {
        return bench::process_cpu_ns() - cpu_ - (bench::LiveMachine::get()->card_cpu_ns() - card_);
    }

private:
    double cpu_, card_;
};

// --- The plain loop ---

// The worker: decodes each copied frame to BGR and writes it as a BMP file or a movie frame.
class PlainCapture {
public:
    PlainCapture(fs::path folder, bool avi) : folder_(std::move(folder)), avi_(avi) {
        fs::create_directories(folder_);
        ORVSDI_GetDefaultColorSpaceConverterParams(&csc_, 0);
    }

    static void Callback(void* user, const ORVSDI_FrameInfo* info) {
        static_cast<PlainCapture*>(user)->OnFrame(*info);
    }

    // Runs the worker until the frames are written; the grab runs meanwhile.
    void Write(const ORVSDI_CameraData& camera) {
        camera_ = camera;
        picture_camera_ = camera;
        picture_camera_.CameraStatus.Mode = CAMERA_MODE_PROGRESSIVE;
        std::vector<BYTE> picture(kPictureBytes);
        for (unsigned n = 0; n < capture_frames(); ++n) {
            std::unique_ptr<Copy> copy;
            {
                std::unique_lock lock(mutex_);
                if (!ready_.wait_for(lock, time_limit(), [&] { return !queue_.empty(); }))
                    return;
                copy = std::move(queue_.front());
                queue_.pop_front();
            }
            int stride = 0; // the size query answers with the picture's stride
            ORVSDI_Decode(&camera_, copy->bytes.data(), nullptr, &stride, PIXEL_FORMAT_RGB_24BIT,
                          &csc_, nullptr);
            ORVSDI_Decode(&camera_, copy->bytes.data(), picture.data(), &stride,
                          PIXEL_FORMAT_RGB_24BIT, &csc_, nullptr);
            if (avi_)
                AddMovieFrame(picture, copy->info);
            else
                SaveBmp(picture, n);
        }
        if (avi_)
            TalMovieMakerStopMovieRecord(movie_);
        finished_ = true;
    }

    size_t peak() {
        std::lock_guard lock(mutex_);
        return peak_;
    }
    bool finished() const { return finished_; }
    ~PlainCapture() {
        if (movie_)
            TalMovieMakerRelease(movie_);
    }

private:
    struct Copy {
        ORVSDI_FrameInfo info;
        std::vector<BYTE> bytes;
    };

    void OnFrame(const ORVSDI_FrameInfo& info) {
        if (info.dwStatus != DMA_STATUS_OK || !info.lpRawBuffer || taken_ == capture_frames())
            return;
        ++taken_;
        auto copy = std::make_unique<Copy>();
        copy->info = info;
        const BYTE* raw = static_cast<const BYTE*>(info.lpRawBuffer);
        copy->bytes.assign(raw, raw + info.dwRawSize);
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(copy));
        peak_ = std::max(peak_, queue_.size());
        ready_.notify_one();
    }

    void SaveBmp(const std::vector<BYTE>& picture, unsigned n) {
        char name[16];
        std::snprintf(name, sizeof(name), "%06u.bmp", n);
        const std::u16string path = (folder_ / name).u16string();
        ORVSDI_SaveRawToBMPFileW(&picture_camera_, picture.data(), path.c_str(), nullptr, nullptr);
    }

    void AddMovieFrame(const std::vector<BYTE>& picture, const ORVSDI_FrameInfo& info) {
        if (!movie_) {
            const UINT pixel = MOVIE_PIXEL_RGB24;
            BYTE has_dialog = 0;
            TalMovieMakerInitEx(int(kWidth), -int(kHeight), 25.0, &pixel, &movie_);
            TalMovieMakerSetCompressor(movie_, u"", &has_dialog);
            TalMovieMakerStartMovieRecord(movie_, (folder_ / "clip.avi").u16string().c_str());
        }
        TalMovieMakerAddMovieFrame2(movie_, picture.data(), UINT(picture.size()),
                                    ULONGLONG(info.dwTimeStamp) * 10, info.dwFrameNumber);
    }

    fs::path folder_;
    bool avi_;
    ORVSDI_CSC csc_{};
    ORVSDI_CameraData camera_{}, picture_camera_{};
    UINT movie_ = 0;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::unique_ptr<Copy>> queue_;
    size_t peak_ = 0;
    unsigned taken_ = 0; // on the grab thread
    bool finished_ = false;
};

void plain_capture(benchmark::State& state, bool avi) {
    if (!bench::LiveMachine::get()) {
        state.SkipWithError("no simulated board");
        return;
    }
    for (auto _ : state) {
        const fs::path folder = out_folder() / (avi ? "plain_avi" : "plain_bmp");
        PlainCapture capture(folder, avi);
        ORVSDI_HGRABBER grabber = ORVSDI_Init();
        if (!grabber || ORVSDI_GetDMAAccess(grabber, 0) != ORVSDI_STATUS_OK) {
            state.SkipWithError("the board is not accessible");
            break;
        }
        ORVSDI_CameraData camera{};
        camera.PixelFormat = PIXEL_FORMAT_RGB_24BIT;
        camera.TransferMode = TRANSFER_FRAMES;
        ORVSDI_GetCameraStatus(grabber, 0, &camera.CameraStatus);
        Run run;
        const CpuClock clock;
        if (ORVSDI_StartGrab(grabber, 0, 0, &camera, PlainCapture::Callback, &capture) ==
            ORVSDI_STATUS_OK)
            capture.Write(camera);
        run.cpu_ns = clock.elapsed();
        ORVSDI_StopGrab(grabber, 0);
        ORVSDI_Done(grabber);
        run.peak_queue = capture.peak();
        run.finished = capture.finished();
        report(state, run, folder, avi);
    }
}

// --- The viewer ---

// Sets the capture panel as a user does: the mode, BMP, the mode's file, FreezeLive and the
// total frame limit that ends the capture.
CaptureModeOptions& set_up_capture(CMainFrame& frame, bool avi, const fs::path& folder) {
    CCaptureSettingsDlg& panel = frame.m_CaptureSettingsDlg;
    CaptureModeOptions& record = avi ? panel.m_AVIOpts : panel.m_MultipleFrameOpts;
    panel.m_nSaveType = avi ? CAPTURE_AVI : CAPTURE_SERIES;
    panel.m_nImageType = IMAGE_TYPE_BMP;
    panel.m_pCurrentOptions = &record;
    record.ImageType = IMAGE_TYPE_BMP;
    record.AppendFileName = APPEND_6_DIGITS;
    record.Event = CAPTURE_EVENT_CONTINUOUS;
    record.FreezeLive = 1;
    record.BufferFrames = 0;
    record.SaveAudio = 0;
    record.InsertDate = record.InsertMessage = record.InsertTimestamp = 0;
    record.TotalLimitDisk = capture_frames();
    record.TotalLimitTime = {};
    const std::u16string name = (folder / (avi ? "clip.avi" : "run")).u16string();
    std::fill(std::begin(record.FileName), std::end(record.FileName), u'\0');
    std::copy(name.begin(), name.end(), record.FileName);
    return record;
}

size_t queued(CMainFrame& frame) {
    CCaptureLock lock(frame.m_mtxCapture.get());
    return frame.m_CaptureQueue.size();
}

// Samples the viewer's queue every 10 ms on a thread of its own, so that the GUI thread runs
// only the viewer's work; the sampler's CPU time is not the viewer's.
class QueueSampler {
public:
    explicit QueueSampler(CMainFrame& frame) : thread_([this, &frame] { Run(frame); }) {}
    ~QueueSampler() { Stop(); }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }
    // After Stop.
    size_t peak() const { return peak_; }
    double cpu_ns() const { return cpu_ns_; }

private:
    void Run(CMainFrame& frame) {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            lock.unlock();
            peak_ = std::max(peak_, queued(frame));
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopping_; });
        }
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        cpu_ns_ = t.tv_sec * 1e9 + t.tv_nsec;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    size_t peak_ = 0;
    double cpu_ns_ = 0;
    std::thread thread_;
};

void viewer_capture(benchmark::State& state, bool avi) {
    bench::ViewerApp* v = bench::ViewerApp::get();
    if (!v) {
        state.SkipWithError("the viewer did not start");
        return;
    }
    CMainFrame& frame = v->frame();
    for (auto _ : state) {
        const fs::path folder = out_folder() / (avi ? "viewer_avi" : "viewer_bmp");
        fs::create_directories(folder);
        v->grab(PIXEL_FORMAT_RGB_24BIT);
        const CaptureModeOptions& record = set_up_capture(frame, avi, folder);
        const std::u16string first_name = record.FileName;
        Run run;
        const CpuClock clock;
        QueueSampler sampler(frame);
        v->command(ID_CAPTURE_TOGGLE);
        // The saving thread names the next capture once it has written this one.
        run.finished = bench::pump_until(
            [&] {
                return !frame.m_CaptureSettingsDlg.IsCapturing() &&
                       std::u16string(record.FileName) != first_name;
            },
            time_limit());
        sampler.Stop();
        run.cpu_ns = clock.elapsed() - sampler.cpu_ns();
        run.peak_queue = sampler.peak();
        report(state, run, folder, avi);
    }
}

void BM_PlainSeriesBmp(benchmark::State& state) {
    plain_capture(state, false);
}
void BM_PlainAvi(benchmark::State& state) {
    plain_capture(state, true);
}
void BM_ViewerSeriesBmp(benchmark::State& state) {
    viewer_capture(state, false);
}
void BM_ViewerAvi(benchmark::State& state) {
    viewer_capture(state, true);
}
// The plain loop first: the viewer holds the board's port until the end.
BENCHMARK(BM_PlainSeriesBmp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainAvi)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewerSeriesBmp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewerAvi)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The date line burnt into a 1080p BGR picture, as the saving thread does for each frame.
void BM_DateStamp(benchmark::State& state) {
    RenderLetters();
    ORVSDI_FrameInfo info{};
    ORVSDI_CameraData camera{};
    camera.CameraStatus.Width = kWidth;
    camera.CameraStatus.Height = kHeight;
    ORVSDI_CSC csc{};
    CCaptureFrame record(info, camera, CAPTURE_KIND_VIDEO, csc, nullptr);
    CaptureModeOptions options{};
    options.InsertDate = 1;
    std::vector<BYTE> picture(kPictureBytes, 0x40);
    COverlayManager overlay;
    for (auto _ : state) {
        // Frames 40 ms apart: each one's line differs from the last.
        record.m_CaptureTime.wMilliseconds = WORD((record.m_CaptureTime.wMilliseconds + 40) % 1000);
        overlay.Draw(picture.data(), int(kWidth * 3), record, options, 3);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_DateStamp)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::run_viewer_benchmarks(argc, argv, [](const bench::RatioReporter& r) {
        std::printf(
            "Time: process CPU per frame written without the card's thread. Target: lost 0, "
            "and the ratios below.\n");
        bench::print_ratio(r, "viewer / plain loop CPU per frame, series BMP", "BM_ViewerSeriesBmp",
                           "BM_PlainSeriesBmp", "target <= 1.2");
        bench::print_ratio(r, "viewer / plain loop CPU per frame, AVI RGB", "BM_ViewerAvi",
                           "BM_PlainAvi", "target <= 1.2");
        if (const double stamp = r.time("BM_DateStamp"); stamp > 0)
            std::printf("%-52s %8.1f us a frame\n", "date stamp", stamp / 1e3);
        std::error_code ec;
        fs::remove_all(out_folder(), ec);
    });
}
