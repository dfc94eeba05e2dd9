// The decoder and the image writers against FFmpeg, libyuv, TurboJPEG and libtiff on the same
// picture, alone and beside threads that keep cores busy. Ratios are printed after the run; none
// of them is asserted.
#include "ORVSDI.h"
#include "bench_frames.h"
#include "codec/row_team.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <omp.h>
#include <tiffio.h>
#include <turbojpeg.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::frames;
using bench::kHeight;
using bench::kWidth;

// 5760 bytes, lines without padding, so the whole picture can be copied or written as one block.
constexpr int kBgrStride = 3 * kWidth;
// Shared by the SDK's writer and TurboJPEG, so that both are asked for the same quality.
constexpr int kJpegQuality = 90;

// One output buffer for all the BGR conversions here. The reference still writers also read their
// input from it, so it holds whatever was decoded last and benchmarks must not use it
// concurrently.
std::vector<uint8_t>& bgr_out() {
    static std::vector<uint8_t> out(size_t(kBgrStride) * kHeight);
    return out;
}

std::string temp_file(const char* name) {
    // The first call creates the folder and later calls reuse it; mkdtemp fills in the X's in
    // place, which is why the pattern is a writable array. main finds the folder again through
    // this function to delete it.
    static const std::filesystem::path dir = [] {
        char pattern[] = "/tmp/velm_bench_XXXXXX";
        return std::filesystem::path(mkdtemp(pattern));
    }();
    return (dir / name).string();
}

// ---- ours ---------------------------------------------------------------------------------

void decode_ours(benchmark::State& state, const std::vector<uint8_t>& raw,
                 const ORVSDI_CameraData& cd, int threads) {
    // The thread count stays set after this function returns, so it is put back to the processor
    // count at the end; otherwise a one-core case would limit whatever runs next on this thread.
    omp_set_num_threads(threads);
    for (auto _ : state) {
        // Passed by pointer, so it is set afresh for each call and no call depends on what an
        // earlier one left there.
        int stride = kBgrStride;
        if (ORVSDI_Decode(&cd, raw.data(), bgr_out().data(), &stride, 2, nullptr, nullptr) != 0)
            state.SkipWithError("decode failed");
        // Makes the compiler treat the written pixels as observed, so the stores cannot be
        // optimised away.
        benchmark::ClobberMemory();
    }
    omp_set_num_threads(omp_get_num_procs());
}

// Threads that keep cores busy while a benchmark runs, pinned to no core.
class Spinners {
public:
    // With n = 0 no thread starts, so the unloaded case goes through the same code. The threads
    // start in the constructor's body, when the stop flag already exists.
    explicit Spinners(int n) {
        for (int i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                // Volatile keeps the additions as real memory accesses, so the loop remains work
                // for the core.
                volatile uint64_t x = 0;
                // Relaxed order is enough, as the flag hands over no other data.
                while (!stop_.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    // Joins before the members are destroyed, since the threads read stop_ until they end.
    ~Spinners() {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Numbers of spinning threads the 10-bit decode is measured against.
std::vector<int> background_loads() {
    // Registration and printing each call this function and must get the same loads, or the
    // printed names would not match the benchmarks. The processor count does not follow
    // omp_set_num_threads, so it holds across the run.
    const int cores = omp_get_num_procs();
    std::vector<int> loads{0, 2, cores / 2, cores - 1};
    // unique drops only neighbouring duplicates, hence the sort. Eight cores give 0, 2, 4, 7; four
    // give 0, 2, 2, 3 and so 0, 2, 3.
    std::sort(loads.begin(), loads.end());
    loads.erase(std::unique(loads.begin(), loads.end()), loads.end());
    return loads;
}

// The name is also the key under which the reports look up the time. Load 0 gets no suffix,
// because print_ratios asks for the plain names "BM_Ours10_1core" and "BM_Ours10_allcores".
std::string ours10_name(bool all_cores, int load) {
    std::string name = all_cores ? "BM_Ours10_allcores" : "BM_Ours10_1core";
    return load == 0 ? name : name + "_load" + std::to_string(load);
}

// The lambdas run long after these loops have ended, so they capture the case by value. Real time
// is reported because the CPU time of the calling thread would miss the work of the other cores.
void register_ours10() {
    for (int load : background_loads())
        for (bool all : {false, true})
            benchmark::RegisterBenchmark(ours10_name(all, load).c_str(),
                                         [all, load](benchmark::State& s) {
                                             // Started before the timed loop and joined after it,
                                             // so starting and stopping the spinners is not part
                                             // of the measured time.
                                             Spinners busy(load);
                                             decode_ours(s, frames().card10, frames().card10_data,
                                                         all ? omp_get_num_procs() : 1);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
}
// Counterpart of BM_Swscale8 and BM_Libyuv8, which read the same 8-bit samples.
void BM_Ours8_1core(benchmark::State& s) {
    decode_ours(s, frames().yuyv8, frames().yuyv8_data, 1);
}

// Copies as many bytes as a decode writes, 6220800 a frame, which gives a yardstick for the cost
// of moving the output alone.
void BM_Memcpy_floor(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(bgr_out().data(), frames().bgr.data(), frames().bgr.size());
        benchmark::ClobberMemory();
    }
}

// The same copy in the decoder's row pieces, on the decoder's thread team.
void BM_Memcpy_floor_allcores(benchmark::State& state) {
    const int workers = omp_get_num_procs();
    // About eight pieces per worker: with 8 workers 1080 / 64 = 16 rows. The lower bound of 1
    // matters beyond 135 workers, where the division gives 0.
    const int64_t line = kBgrStride, chunk = std::max(1, kHeight / (8 * workers));
    for (auto _ : state) {
        // Pieces cover separate rows, so the workers write without a lock. The length comes from
        // end - first because the last piece can be shorter.
        orvsdi::run_rows(kHeight, chunk, workers, [&](int64_t first, int64_t end, int) {
            std::memcpy(bgr_out().data() + first * line, frames().bgr.data() + first * line,
                        size_t((end - first) * line));
        });
        benchmark::ClobberMemory();
    }
}

// ---- FFmpeg and libyuv --------------------------------------------------------------------

struct CodecDeleter {
    // The first three FFmpeg functions take the address of a pointer to clear it; here that clears
    // only the deleter's own copy, which is enough as the unique_ptr is letting go anyway.
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    void operator()(AVFrame* f) const { av_frame_free(&f); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// libavcodec's v210 decoder on one thread, to yuv422p10le.
class V210Decoder {
public:
    // Raw v210 data carries no header, so the size has to be set before the codec is opened. A
    // failed open is kept in ok_, which callers check before decoding.
    V210Decoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_V210);
        ctx_.reset(avcodec_alloc_context3(codec));
        ctx_->width = kWidth;
        ctx_->height = kHeight;
        ctx_->thread_count = 1;
        ok_ = avcodec_open2(ctx_.get(), codec, nullptr) == 0;
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
    }
    bool ok() const { return ok_; }
    // The returned frame belongs to this object and is overwritten by the next call, so callers
    // finish with it first. Null means that either step failed.
    const AVFrame* decode(const std::vector<uint8_t>& v210) {
        // The packet only borrows the vector's bytes; the cast is needed because AVPacket's data
        // pointer is not const.
        packet_->data = const_cast<uint8_t*>(v210.data());
        packet_->size = int(v210.size());
        // v210 frames do not depend on one another, so one packet in gives one frame out with no
        // draining.
        if (avcodec_send_packet(ctx_.get(), packet_.get()) != 0 ||
            avcodec_receive_frame(ctx_.get(), frame_.get()) != 0)
            return nullptr;
        return frame_.get();
    }

private:
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx_;
    std::unique_ptr<AVFrame, CodecDeleter> frame_;
    std::unique_ptr<AVPacket, CodecDeleter> packet_;
    bool ok_ = false;
};

void BM_FFmpeg10_swscale(benchmark::State& state) {
    V210Decoder dec;
    // Source and target have the same size, so the scaler is used only to convert the pixel
    // format. The context is built once, outside the timed loop.
    std::unique_ptr<SwsContext, CodecDeleter> sws(
        sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV422P10LE, kWidth, kHeight, AV_PIX_FMT_BGR24,
                       SWS_BILINEAR, nullptr, nullptr, nullptr));
    uint8_t* dst[1] = {bgr_out().data()};
    const int dst_stride[1] = {kBgrStride};
    for (auto _ : state) {
        // The unpacking is inside the timed loop on purpose: the decoder it is compared with also
        // starts from packed 10-bit words.
        const AVFrame* f = dec.ok() ? dec.decode(frames().v210) : nullptr;
        if (!f || !sws) {
            state.SkipWithError("FFmpeg failed");
            break;
        }
        sws_scale(sws.get(), f->data, f->linesize, 0, kHeight, dst, dst_stride);
        benchmark::ClobberMemory();
    }
}

// FFmpeg's v210 unpack, then libyuv: I210 to ARGB to RGB24 (B, G, R in memory) line by line,
// which keeps the intermediate line in cache.
void BM_FFmpeg10_libyuv(benchmark::State& state) {
    V210Decoder dec;
    // One line of four bytes a pixel, 7680 bytes, reused for each row.
    std::vector<uint8_t> argb(size_t(4) * kWidth);
    for (auto _ : state) {
        const AVFrame* f = dec.ok() ? dec.decode(frames().v210) : nullptr;
        if (!f) {
            state.SkipWithError("FFmpeg failed");
            break;
        }
        for (int y = 0; y < kHeight; ++y) {
            // linesize counts bytes, so the row offset is added before the cast to 16-bit samples.
            auto plane = [&](int p) {
                return reinterpret_cast<const uint16_t*>(f->data[p] + size_t(y) * f->linesize[p]);
            };
            // Each call converts a single row, so no stride is needed to reach a next one and 0 is
            // passed.
            libyuv::I210ToARGB(plane(0), 0, plane(1), 0, plane(2), 0, argb.data(), 0, kWidth, 1);
            libyuv::ARGBToRGB24(argb.data(), 0, bgr_out().data() + size_t(y) * kBgrStride, 0,
                                kWidth, 1);
        }
        benchmark::ClobberMemory();
    }
}

void BM_Swscale8(benchmark::State& state) {
    std::unique_ptr<SwsContext, CodecDeleter> sws(
        sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUYV422, kWidth, kHeight, AV_PIX_FMT_BGR24,
                       SWS_BILINEAR, nullptr, nullptr, nullptr));
    const uint8_t* src[1] = {frames().yuyv8.data()};
    // Two bytes a pixel, 3840 a line, matching the unpadded lines that pack_yuyv writes.
    const int src_stride[1] = {2 * kWidth};
    uint8_t* dst[1] = {bgr_out().data()};
    const int dst_stride[1] = {kBgrStride};
    for (auto _ : state) {
        sws_scale(sws.get(), src, src_stride, 0, kHeight, dst, dst_stride);
        benchmark::ClobberMemory();
    }
}

void BM_Libyuv8(benchmark::State& state) {
    std::vector<uint8_t> argb(size_t(4) * kWidth);
    for (auto _ : state) {
        // Same row-by-row route through ARGB as the 10-bit case, but straight from the packed
        // samples, with no unpacking step first.
        for (int y = 0; y < kHeight; ++y) {
            libyuv::YUY2ToARGB(frames().yuyv8.data() + size_t(y) * 2 * kWidth, 0, argb.data(), 0,
                               kWidth, 1);
            libyuv::ARGBToRGB24(argb.data(), 0, bgr_out().data() + size_t(y) * kBgrStride, 0,
                                kWidth, 1);
        }
        benchmark::ClobberMemory();
    }
}

// ---- stills of the 10-bit frame, under load ------------------------------------------------

enum class Writer { Bmp, Jpeg, Tiff };
// Registration and the stills-per-second table both walk this list, so a writer added here also
// needs a case in writer_name, still_file and save_ours.
constexpr Writer kWriters[] = {Writer::Bmp, Writer::Jpeg, Writer::Tiff};

const char* writer_name(Writer w) {
    return w == Writer::Bmp ? "Bmp" : w == Writer::Jpeg ? "Jpeg" : "Tiff";
}

// Ours and the reference write the same file.
std::string still_file(Writer w) {
    // A save replaces the file of the one before, so repetitions do not fill the folder.
    return temp_file(w == Writer::Bmp    ? "still.bmp"
                     : w == Writer::Jpeg ? "still.jpg"
                                         : "still.tif");
}

// "ours_1core", "ours_allcores" or "reference", then the load when there is one.
std::string still_name(Writer w, const std::string& who, int load) {
    // The key shared by registration and reports, for example "BM_StillJpeg_ours_allcores_load2".
    std::string name = std::string("BM_Still") + writer_name(w) + "_" + who;
    return load == 0 ? name : name + "_load" + std::to_string(load);
}

// Starts from the packed 10-bit frame, so the measured time covers decoding, encoding and writing,
// the same span as in BM_StillReference.
BYTE save_ours(Writer w, const char* name) {
    const ORVSDI_CameraData* cd = &frames().card10_data;
    const void* raw = frames().card10.data();
    switch (w) {
    case Writer::Bmp:
        return ORVSDI_SaveRawToBMPFileA(cd, raw, name, nullptr, nullptr);
    case Writer::Jpeg:
        return ORVSDI_SaveRawToJPGFileA(cd, raw, name, kJpegQuality, nullptr, nullptr);
    case Writer::Tiff:
        return ORVSDI_SaveRawToTIFFFileA(cd, raw, name, 0, nullptr, nullptr);
    }
    // Reached only for a value outside the enumeration; the caller counts a non-zero result as a
    // failed save.
    return ORVSDI_STATUS_FAILED;
}

void BM_StillOurs(benchmark::State& state, Writer w, int threads) {
    const std::string name = still_file(w);
    omp_set_num_threads(threads);
    for (auto _ : state)
        if (save_ours(w, name.c_str()) != 0)
            state.SkipWithError("save failed");
    omp_set_num_threads(omp_get_num_procs());
}

bool write_file(const std::string& name, const unsigned char* data, size_t size) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose comes first in the expression so the file is closed even after a short write. Its
    // result counts too, because buffered data may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

bool turbojpeg_file(tjhandle tj, const std::string& name) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, TurboJPEG allocates the output itself, and tjFree must
    // release it. The file is written only if the compression succeeded.
    const bool ok = tjCompress2(tj, bgr_out().data(), kWidth, kBgrStride, kHeight, TJPF_BGR, &jpeg,
                                &size, TJSAMP_422, kJpegQuality, 0) == 0 &&
                    write_file(name, jpeg, size);
    tjFree(jpeg);
    return ok;
}

// The tags ours writes, the RGB image as one strip.
bool libtiff_file(std::vector<uint8_t>& rgb, const std::string& name) {
    // RAWToRGB24 swaps the first and third byte of each pixel, which turns BGR into the RGB order
    // TIFF expects. The caller must size rgb like bgr_out().
    libyuv::RAWToRGB24(bgr_out().data(), kBgrStride, rgb.data(), kBgrStride, kWidth, kHeight);
    TIFF* tif = TIFFOpen(name.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    // As many rows as the picture has, so strip 0 holds all of it and a single write is enough.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
    // libtiff returns -1 on an error and otherwise the number of bytes. The file is closed in both
    // cases.
    const bool ok = TIFFWriteEncodedStrip(tif, 0, rgb.data(), tmsize_t(rgb.size())) >= 0;
    TIFFClose(tif);
    return ok;
}

// The SDK's one-core decode, then TurboJPEG 4:2:2 or libtiff's one strip by hand.
void BM_StillReference(benchmark::State& state, Writer w) {
    const std::string name = still_file(w);
    // The handle and the RGB buffer are set up before timing, so the loop measures only decoding,
    // encoding and writing.
    tjhandle tj = tjInitCompress();
    std::vector<uint8_t> rgb(bgr_out().size());
    omp_set_num_threads(1);
    for (auto _ : state) {
        int stride = kBgrStride;
        // The order matters: the decode fills bgr_out(), which both helpers then read, and &&
        // skips them when it fails. Anything but JPEG goes to libtiff, so BMP must not be
        // registered for this function.
        const bool ok = ORVSDI_Decode(&frames().card10_data, frames().card10.data(),
                                      bgr_out().data(), &stride, 2, nullptr, nullptr) == 0 &&
                        (w == Writer::Jpeg ? turbojpeg_file(tj, name) : libtiff_file(rgb, name));
        if (!ok) {
            state.SkipWithError("reference failed");
            break;
        }
    }
    omp_set_num_threads(omp_get_num_procs());
    tjDestroy(tj);
}

void register_stills() {
    const int cores = omp_get_num_procs();
    for (int load : background_loads())
        for (Writer w : kWriters) {
            // The body is captured by copy because it runs after this function has returned. Each
            // load gets eight benchmarks: two of ours for three writers, and a reference for two.
            auto add = [&](const std::string& who, auto body) {
                benchmark::RegisterBenchmark(still_name(w, who, load).c_str(),
                                             [load, body](benchmark::State& s) {
                                                 Spinners busy(load);
                                                 body(s);
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            };
            add("ours_1core", [w](benchmark::State& s) { BM_StillOurs(s, w, 1); });
            add("ours_allcores", [w, cores](benchmark::State& s) { BM_StillOurs(s, w, cores); });
            if (w != Writer::Bmp)
                add("reference", [w](benchmark::State& s) { BM_StillReference(s, w); });
        }
}

// These register before main starts; the cases that depend on the load follow in main, as their
// number varies with the cores.
BENCHMARK(BM_FFmpeg10_swscale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FFmpeg10_libyuv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy_floor_allcores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours8_1core)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Swscale8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Libyuv8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stills through the SDK against the one-core decode and the library by hand, then how many
// stills a second each writer keeps up.
void print_stills(const bench::RatioReporter& r) {
    for (int load : background_loads())
        for (Writer w : {Writer::Jpeg, Writer::Tiff}) {
            // Ours is divided by the reference here, so a value below 1 means that the SDK's
            // writer is faster.
            const double ours = r.time(still_name(w, "ours_allcores", load));
            const double reference = r.time(still_name(w, "reference", load));
            const std::string what = std::string(writer_name(w)) + " still, all cores / 1 core + " +
                                     (w == Writer::Jpeg ? "TurboJPEG" : "libtiff") + ", load " +
                                     std::to_string(load);
            if (ours > 0 && reference > 0)
                std::printf("%-52s %8.3f  (%d spinning threads; target <= 1.2)\n", what.c_str(),
                            ours / reference, load);
        }
    bool header = false;
    for (Writer w : kWriters)
        for (int load : background_loads()) {
            const double one = r.time(still_name(w, "ours_1core", load));
            const double all = r.time(still_name(w, "ours_allcores", load));
            if (one <= 0 || all <= 0)
                continue;
            // Printed just before the first row, so a run without any stills leaves no empty
            // table.
            if (!header)
                std::printf("\n1080 stills a second (the viewer saves series at 25 or 50):\n");
            header = true;
            // Times are in nanoseconds: 20 ms is 2e7, and 1e9 / 2e7 makes 50 stills a second.
            std::printf("%-4s load %-2d  1 core %6.1f/s  all cores %6.1f/s  (targets 25 and 50)\n",
                        writer_name(w), load, 1e9 / one, 1e9 / all);
        }
}

void print_ratios(const bench::RatioReporter& r) {
    using bench::print_ratio;
    std::printf("\nRatios (above 1: the second is faster), measured in this run:\n");
    print_ratio(r, "10-bit to BGR, 1 core: FFmpeg+swscale / ours", "BM_FFmpeg10_swscale",
                "BM_Ours10_1core", "target >= 2");
    print_ratio(r, "10-bit to BGR, 1 core: FFmpeg+libyuv / ours", "BM_FFmpeg10_libyuv",
                "BM_Ours10_1core", "target >= 2");
    const int cores = omp_get_num_procs();
    for (int load : background_loads()) {
        // Both times are taken under the same load, so their quotient shows what the extra cores
        // bring while others compete for them.
        const double t1 = r.time(ours10_name(false, load)), tn = r.time(ours10_name(true, load));
        if (t1 > 0 && tn > 0)
            std::printf(
                "%-52s %8.3f  (%d spinning threads; target >= 1)\n",
                ("10-bit to BGR, speed-up of all cores, load " + std::to_string(load)).c_str(),
                t1 / tn, load);
    }
    // Efficiency is the speed-up per core: 8 ms on one of 8 cores against 1.25 ms on all is a
    // speed-up of 6.4 and an efficiency of 0.8.
    const double t1 = r.time("BM_Ours10_1core"), tn = r.time("BM_Ours10_allcores");
    if (t1 > 0 && tn > 0)
        std::printf("%-52s %8.3f  (speed-up %.2f on %d cores; target >= 0.7, or the all-cores "
                    "floor ratio below <= 1.5)\n",
                    "10-bit to BGR, scaling efficiency, load 0", t1 / tn / cores, t1 / tn, cores);
    print_ratio(r, "10-bit to BGR, 1 core: ours / memcpy of the output", "BM_Ours10_1core",
                "BM_Memcpy_floor", "floor; closer to 1 is better");
    // A copy on all cores that is slower than on one core is no floor: take the faster.
    const double floor_1 = r.time("BM_Memcpy_floor"), floor_n = r.time("BM_Memcpy_floor_allcores");
    if (tn > 0 && floor_1 > 0 && floor_n > 0)
        std::printf("%-52s %8.3f  (BM_Ours10_allcores / faster of BM_Memcpy_floor and "
                    "BM_Memcpy_floor_allcores; target <= 1.5, or the efficiency above >= 0.7)\n",
                    "10-bit to BGR, all cores: ours / all-cores memcpy",
                    tn / std::min(floor_1, floor_n));
    print_ratio(r, "8-bit to BGR, 1 core: swscale / ours", "BM_Swscale8", "BM_Ours8_1core",
                "above 1: ours faster");
    print_ratio(r, "8-bit to BGR, 1 core: libyuv / ours", "BM_Libyuv8", "BM_Ours8_1core",
                "target > 1");
    print_stills(r);
}

// When each helper of the decoder's team starts on a call shaped like a 1080-line decode (68
// pieces of 16 lines, each busy for the one-core decode's time per piece), and the all-cores
// efficiency that start skew alone allows: what bounds the speed-up of a short call on all cores.
void print_team_start(const bench::RatioReporter& r) {
    using Clock = std::chrono::steady_clock;
    const int workers = omp_get_num_procs();
    // Rounded up: 1095 / 16 = 68, the last piece having only 8 lines.
    const int64_t chunk = 16, pieces = (kHeight + chunk - 1) / chunk;
    const double one_core = r.time("BM_Ours10_1core");
    // Needs the time of the one-core decode, and at least one helper to measure.
    if (one_core <= 0 || workers < 2)
        return;
    // A decode of 6.8 ms, for instance, makes each piece 100 µs long.
    const auto piece_time = std::chrono::nanoseconds(int64_t(one_core / double(pieces)));
    constexpr int kCalls = 200;
    std::vector<std::vector<double>> starts(size_t(workers - 1)); // µs after the call, per rank
    std::vector<int> joined(static_cast<size_t>(kCalls));
    // Calls -100 to -1 are warm-up and are thrown away below; 0 to 199 are recorded.
    for (int call = -kCalls / 2; call < kCalls; ++call) { // the first half lets the team settle
        // One slot per worker, where -1 means that it took no piece in this call.
        std::vector<std::atomic<int64_t>> first(static_cast<size_t>(workers));
        for (auto& f : first)
            f = -1;
        const Clock::time_point begin = Clock::now();
        orvsdi::run_rows(kHeight, chunk, workers, [&](int64_t, int64_t, int worker) {
            const Clock::time_point now = Clock::now();
            // Set anew for each piece, because a failed exchange overwrites it with the slot's
            // value.
            int64_t none = -1;
            // Succeeds only while the slot is -1, so later pieces of the same worker leave its
            // first start time in place.
            first[size_t(worker)].compare_exchange_strong(
                none, std::chrono::duration_cast<std::chrono::nanoseconds>(now - begin).count());
            // Spins for the length of a piece, counted from its own start; the wait stands for the
            // decoding work and keeps the other pieces free for helpers to take.
            while (Clock::now() - now < piece_time)
                __builtin_ia32_pause();
        });
        std::vector<double> helpers;
        // Slot 0 is left out: it is counted as the caller, not as a helper.
        for (int w = 1; w < workers; ++w)
            if (first[size_t(w)] >= 0)
                helpers.push_back(double(first[size_t(w)]) / 1e3);
        // Sorting makes k the order of arrival in this call rather than a particular thread.
        std::sort(helpers.begin(), helpers.end());
        if (call < 0)
            continue;
        joined[size_t(call)] = int(helpers.size());
        // A call with three helpers adds to ranks 0 to 2 only, so a higher rank never has more
        // entries than a lower one.
        for (size_t k = 0; k < helpers.size(); ++k)
            starts[k].push_back(helpers[k]);
    }
    // Sorts its own copy, takes the upper middle value (index 100 of 200) and gives 0 for an empty
    // list.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("\nDecoder team, %d calls of %lld pieces of %.1f us (the one-core decode's), load "
                "0:\nhelper start after the call (median us, by rank):",
                kCalls, static_cast<long long>(pieces), double(piece_time.count()) / 1e3);
    double skew = 0;
    int ranks = 0;
    for (const auto& rank : starts) {
        // Since the counts only fall with rank, the first rank below half ends the loop. Exactly
        // 100 entries out of 200 still count.
        if (2 * rank.size() < size_t(kCalls))
            break; // joins in fewer than half the calls
        std::printf(" %.1f", median(rank));
        skew += median(rank);
        ++ranks;
    }
    std::vector<double> counts(joined.begin(), joined.end());
    // Work W shared by n threads from their starts s_k ends at best at T = (W + sum s_k) / n, an
    // efficiency on all cores of W / (cores T).
    const double work = one_core / 1e3, n = double(ranks + 1);
    // n counts the caller too, with a start of 0. With W = 8000 µs, 8 workers and 7 helpers
    // starting 20 µs late, the result is 8 * 8000 / (8 * 8140) = 0.983.
    std::printf("\nhelpers joining (median): %.0f of %d; efficiency the start skew allows: %.3f "
                "(target >= 0.7)\n",
                median(counts), workers - 1, n * work / (double(workers) * (work + skew)));
}

// Bytes moved a second by the copy of one BGR frame (read and written) on one and on all cores.
void print_memcpy_bandwidth(const bench::RatioReporter& r) {
    // Bytes divided by nanoseconds are GB/s: 12441600 bytes in 1 ms make 12.4.
    const double bytes = 2.0 * double(frames().bgr.size());
    const double one = r.time("BM_Memcpy_floor"), all = r.time("BM_Memcpy_floor_allcores");
    if (one > 0 && all > 0)
        std::printf("Memory bandwidth of the frame copy: 1 core %.1f GB/s, all cores %.1f GB/s\n",
                    bytes / one, bytes / all);
}

// The load averages and the running / all threads of the machine, as /proc/loadavg gives them.
std::string machine_load() {
    std::string text;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f))
            text = line;
        std::fclose(f);
    }
    // Cuts at the last space, dropping the last process id and the newline: "0.50 0.40 0.30 2/345
    // 6789" ends after "2/345". Text that is empty stays empty.
    return text.substr(0, text.rfind(' '));
}

// How many cores' worth of time one spinning thread per core of this process gets in 200 ms: on
// a machine busy with other work, the bound of any all-cores speed-up.
double cores_to_be_had() {
    const int n = omp_get_num_procs();
    std::atomic<bool> stop{false};
    std::vector<double> seconds(size_t(n), 0.0);
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    // The index is captured by value because the loop moves on while the thread runs.
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            volatile uint64_t x = 0;
            while (!stop.load(std::memory_order_relaxed))
                x = x + 1;
            // This clock counts the calling thread's own CPU time, so it is read inside the
            // thread. Each thread writes its own element, and the sum is taken after the joins.
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            seconds[size_t(i)] = double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    for (auto& t : threads)
        t.join();
    // Taken after the joins, so that time the threads still use after the stop flag is covered.
    // Eight threads that get 100 ms each in 200 ms give 0.8 / 0.2 = 4 cores.
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    double busy = 0;
    for (double s : seconds)
        busy += s;
    return busy / wall.count();
}

// Other work on a shared machine comes and goes during a run: unless told otherwise, every
// benchmark runs three times, the repetitions of all of them shuffled, and ratios use medians.
std::vector<char*> arguments(int argc, char** argv) {
    // Static and writable, because the returned list holds pointers to these arrays as char* after
    // the function has returned.
    static char repetitions[] = "--benchmark_repetitions=3";
    static char shuffled[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    // The 23 characters compared are the flag without its value, so any count given by the user
    // matches, and none of the three defaults is then added.
    const bool told = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::strncmp(a, "--benchmark_repetitions", 23) == 0;
    });
    if (!told)
        args.insert(args.end(), {repetitions, shuffled, aggregates});
    // Ends the list with a null as argv does; main leaves it out of the count.
    args.push_back(nullptr);
    return args;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = arguments(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    // Initialize takes the flags it knows out of the list and lowers the count, so whatever
    // remains is unknown and ends the program.
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    // Builds the picture now, so that its cost does not fall into the first benchmark that asks
    // for it.
    bench::frames();
    register_ours10();
    register_stills();
    // Both are measured before the first benchmark and again after the last, to show whether other
    // work on the machine changed during the run.
    const std::string load_before = machine_load();
    const double cores_before = cores_to_be_had();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMachine load (1, 5, 15 minutes; running / threads): %s at the start, %s at the "
                "end\n",
                load_before.c_str(), machine_load().c_str());
    std::printf("Cores this process gets with a thread per core (no spinning threads of ours): "
                "%.2f of %d at the start, %.2f at the end\n",
                cores_before, omp_get_num_procs(), cores_to_be_had());
    print_ratios(reporter);
    // Runs the thread team itself, using the one-core time gathered above, so it has to come after
    // the benchmarks.
    print_team_start(reporter);
    print_memcpy_bandwidth(reporter);
    benchmark::Shutdown();
    // With an error code, a failed removal does not throw and the exit status stays 0.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(temp_file("x")).parent_path(), ec);
    return 0;
}
