// The decoder and the image writers against FFmpeg, libyuv, TurboJPEG and libtiff on the same
// picture. Ratios are printed after the run; none of them is asserted.
#include "ORVSDI.h"
#include "bench_frames.h"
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::frames;
using bench::kHeight;
using bench::kWidth;

constexpr int kBgrStride = 3 * kWidth;
constexpr int kJpegQuality = 90;

std::vector<uint8_t>& bgr_out() {
    static std::vector<uint8_t> out(size_t(kBgrStride) * kHeight);
    return out;
}

std::string temp_file(const char* name) {
    static const std::filesystem::path dir = [] {
        char pattern[] = "/tmp/velm_bench_XXXXXX";
        return std::filesystem::path(mkdtemp(pattern));
    }();
    return (dir / name).string();
}

// ---- ours ---------------------------------------------------------------------------------

void decode_ours(benchmark::State& state, const std::vector<uint8_t>& raw,
                 const ORVSDI_CameraData& cd, int threads) {
    omp_set_num_threads(threads);
    for (auto _ : state) {
        int stride = kBgrStride;
        if (ORVSDI_Decode(&cd, raw.data(), bgr_out().data(), &stride, 2, nullptr, nullptr) != 0)
            state.SkipWithError("decode failed");
        benchmark::ClobberMemory();
    }
    omp_set_num_threads(omp_get_num_procs());
}

// Threads that keep cores busy while a benchmark runs, pinned to no core.
class Spinners {
public:
    explicit Spinners(int n) {
        for (int i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                volatile uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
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
    const int cores = omp_get_num_procs();
    std::vector<int> loads{0, 2, cores / 2, cores - 1};
    std::sort(loads.begin(), loads.end());
    loads.erase(std::unique(loads.begin(), loads.end()), loads.end());
    return loads;
}

std::string ours10_name(bool all_cores, int load) {
    std::string name = all_cores ? "BM_Ours10_allcores" : "BM_Ours10_1core";
    return load == 0 ? name : name + "_load" + std::to_string(load);
}

void register_ours10() {
    for (int load : background_loads())
        for (bool all : {false, true})
            benchmark::RegisterBenchmark(ours10_name(all, load).c_str(),
                                         [all, load](benchmark::State& s) {
                                             Spinners busy(load);
                                             decode_ours(s, frames().card10, frames().card10_data,
                                                         all ? omp_get_num_procs() : 1);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
}
void BM_Ours8_1core(benchmark::State& s) {
    decode_ours(s, frames().yuyv8, frames().yuyv8_data, 1);
}

void BM_Memcpy_floor(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(bgr_out().data(), frames().bgr.data(), frames().bgr.size());
        benchmark::ClobberMemory();
    }
}

// The same copy split in one slice per core by OpenMP: a floor for an idle machine only, as its
// static split waits for every thread.
void BM_Memcpy_floor_allcores(benchmark::State& state) {
    const int64_t slices = omp_get_num_procs(), bytes = int64_t(frames().bgr.size());
    for (auto _ : state) {
#pragma omp parallel for schedule(static)
        for (int64_t i = 0; i < slices; ++i) {
            const int64_t first = bytes * i / slices, end = bytes * (i + 1) / slices;
            std::memcpy(bgr_out().data() + first, frames().bgr.data() + first, size_t(end - first));
        }
        benchmark::ClobberMemory();
    }
}

// ---- FFmpeg and libyuv --------------------------------------------------------------------

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    void operator()(AVFrame* f) const { av_frame_free(&f); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// libavcodec's v210 decoder on one thread, to yuv422p10le.
class V210Decoder {
public:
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
    const AVFrame* decode(const std::vector<uint8_t>& v210) {
        packet_->data = const_cast<uint8_t*>(v210.data());
        packet_->size = int(v210.size());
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
    std::unique_ptr<SwsContext, CodecDeleter> sws(
        sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV422P10LE, kWidth, kHeight, AV_PIX_FMT_BGR24,
                       SWS_BILINEAR, nullptr, nullptr, nullptr));
    uint8_t* dst[1] = {bgr_out().data()};
    const int dst_stride[1] = {kBgrStride};
    for (auto _ : state) {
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
    std::vector<uint8_t> argb(size_t(4) * kWidth);
    for (auto _ : state) {
        const AVFrame* f = dec.ok() ? dec.decode(frames().v210) : nullptr;
        if (!f) {
            state.SkipWithError("FFmpeg failed");
            break;
        }
        for (int y = 0; y < kHeight; ++y) {
            auto plane = [&](int p) {
                return reinterpret_cast<const uint16_t*>(f->data[p] + size_t(y) * f->linesize[p]);
            };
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
        for (int y = 0; y < kHeight; ++y) {
            libyuv::YUY2ToARGB(frames().yuyv8.data() + size_t(y) * 2 * kWidth, 0, argb.data(), 0,
                               kWidth, 1);
            libyuv::ARGBToRGB24(argb.data(), 0, bgr_out().data() + size_t(y) * kBgrStride, 0,
                                kWidth, 1);
        }
        benchmark::ClobberMemory();
    }
}

// ---- JPEG and TIFF files ------------------------------------------------------------------

void BM_OursJpeg(benchmark::State& state) {
    const std::string name = temp_file("ours.jpg");
    for (auto _ : state)
        if (ORVSDI_SaveRawToJPGFileA(&frames().bgr_data, frames().bgr.data(), name.c_str(),
                                     kJpegQuality, nullptr, nullptr) != 0)
            state.SkipWithError("save failed");
}

void BM_TurboJpeg(benchmark::State& state) {
    const std::string name = temp_file("turbo.jpg");
    tjhandle tj = tjInitCompress();
    for (auto _ : state) {
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        if (tjCompress2(tj, frames().bgr.data(), kWidth, kBgrStride, kHeight, TJPF_BGR, &jpeg,
                        &size, TJSAMP_422, kJpegQuality, 0) != 0) {
            state.SkipWithError("tjCompress2 failed");
            break;
        }
        FILE* f = std::fopen(name.c_str(), "wb");
        std::fwrite(jpeg, 1, size, f);
        std::fclose(f);
        tjFree(jpeg);
    }
    tjDestroy(tj);
}

void BM_OursTiff(benchmark::State& state) {
    const std::string name = temp_file("ours.tif");
    for (auto _ : state)
        if (ORVSDI_SaveRawToTIFFFileA(&frames().bgr_data, frames().bgr.data(), name.c_str(), 0,
                                      nullptr, nullptr) != 0)
            state.SkipWithError("save failed");
}

// libtiff on its own: the same tags, the RGB image written as one strip.
void BM_Libtiff(benchmark::State& state) {
    const std::string name = temp_file("libtiff.tif");
    std::vector<uint8_t> rgb = frames().bgr;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        std::swap(rgb[i], rgb[i + 2]);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(name.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
        if (TIFFWriteEncodedStrip(tif, 0, rgb.data(), tmsize_t(rgb.size())) < 0)
            state.SkipWithError("TIFFWriteEncodedStrip failed");
        TIFFClose(tif);
    }
}

BENCHMARK(BM_FFmpeg10_swscale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FFmpeg10_libyuv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy_floor_allcores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours8_1core)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Swscale8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Libyuv8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurboJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursTiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Libtiff)->Unit(benchmark::kMillisecond)->UseRealTime();

void print_ratios(const bench::RatioReporter& r) {
    using bench::print_ratio;
    std::printf("\nRatios (above 1: the second is faster), measured in this run:\n");
    print_ratio(r, "10-bit to BGR, 1 core: FFmpeg+swscale / ours", "BM_FFmpeg10_swscale",
                "BM_Ours10_1core", "target >= 2");
    print_ratio(r, "10-bit to BGR, 1 core: FFmpeg+libyuv / ours", "BM_FFmpeg10_libyuv",
                "BM_Ours10_1core", "target > 1");
    const int cores = omp_get_num_procs();
    for (int load : background_loads()) {
        const double t1 = r.time(ours10_name(false, load)), tn = r.time(ours10_name(true, load));
        if (t1 > 0 && tn > 0)
            std::printf(
                "%-52s %8.3f  (%d spinning threads; target >= 1)\n",
                ("10-bit to BGR, speed-up of all cores, load " + std::to_string(load)).c_str(),
                t1 / tn, load);
    }
    const double t1 = r.time("BM_Ours10_1core"), tn = r.time("BM_Ours10_allcores");
    if (t1 > 0 && tn > 0)
        std::printf("%-52s %8.3f  (speed-up %.2f on %d cores; target >= 0.7, or the all-cores "
                    "floor ratio below <= 1.5)\n",
                    "10-bit to BGR, scaling efficiency, load 0", t1 / tn / cores, t1 / tn, cores);
    print_ratio(r, "10-bit to BGR, 1 core: ours / memcpy of the output", "BM_Ours10_1core",
                "BM_Memcpy_floor", "floor; closer to 1 is better");
    print_ratio(r, "10-bit to BGR, all cores: ours / all-cores memcpy", "BM_Ours10_allcores",
                "BM_Memcpy_floor_allcores", "target <= 1.5, or the efficiency above >= 0.7");
    print_ratio(r, "8-bit to BGR, 1 core: swscale / ours", "BM_Swscale8", "BM_Ours8_1core",
                "above 1: ours faster");
    print_ratio(r, "8-bit to BGR, 1 core: libyuv / ours", "BM_Libyuv8", "BM_Ours8_1core",
                "above 1: ours faster");
    print_ratio(r, "JPEG file (BGR in, decode included): TurboJPEG / ours", "BM_TurboJpeg",
                "BM_OursJpeg", "above 1: ours faster");
    print_ratio(r, "TIFF file (BGR in, decode included): libtiff / ours", "BM_Libtiff",
                "BM_OursTiff", "above 1: ours faster");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::frames();
    register_ours10();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(temp_file("x")).parent_path(), ec);
    return 0;
}
