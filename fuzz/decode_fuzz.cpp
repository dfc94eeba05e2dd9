// Fuzz target: ORVSDI_Decode with random camera data, converter, lookup table, output format,
// stride and raw pixels. The raw frame and the image are heap buffers of exactly the sizes the
// frame layouts give, so that any read or write outside them is caught. The stride query must
// answer the minimum stride, a refused call must leave the image alone, and an image decoded
// bottom-up (negative stride) must hold the same lines as one decoded top-down.
#include "fuzz_check.h"
#include "kept_buffer.h"

#include "ORVSDI.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using velm::fuzz::fail;
using velm::fuzz::KeptBuffer;
using velm::fuzz::require;

// The decoder splits pictures of at least this many pixels between its workers.
constexpr size_t kParallelPixels = 1 << 16;
// Twice that, so that the largest pictures reach its parallel loops.
constexpr size_t kMaxPixels = 2 * kParallelPixels;
// The other large pictures: wide lines (at least one, of any width) or many lines, at a fraction
// of that cost. Mutations keep a large input large, so a run whose corpus holds many of them
// spends most of its time on them.
constexpr size_t kLargePixels = 1 << 14;
constexpr uint8_t kUntouched = 0xA5;

struct Frame {
    ORVSDI_CameraData camera{};
    DWORD out_format = 0;
    bool with_csc = false;
    ORVSDI_CSC csc{};
    bool with_lut = false;
    ORVSDI_LUT lut{};
};

DWORD small_or_any(FuzzedDataProvider& data, DWORD usual_max) {
    return data.ConsumeIntegralInRange(0, 7) == 0
               ? data.ConsumeIntegral<DWORD>()
               : data.ConsumeIntegralInRange<DWORD>(0, usual_max);
}

Frame read_frame(FuzzedDataProvider& data) {
    Frame f;
    f.camera.PixelFormat = small_or_any(data, 3);
    f.camera.TransferMode = small_or_any(data, 1);
    f.camera.CameraStatus.Mode = small_or_any(data, 1);
    // Mostly small pictures, which decode fast; now and then a large one, which costs as much as
    // hundreds of small ones (one in 64 keeps them under half of the time). One in eight of the
    // large ones may be split between the decoder's workers: on a busy machine, waiting for a
    // worker's turn on a core took most of the time of all the inputs.
    const int size_class = data.ConsumeIntegralInRange(0, 511);
    const bool large = size_class < 8;
    const size_t max_pixels = size_class == 0 ? kMaxPixels : kLargePixels;
    const WORD width =
        large ? data.ConsumeIntegral<WORD>() : data.ConsumeIntegralInRange<WORD>(0, 64);
    const WORD max_lines =
        static_cast<WORD>(std::clamp<size_t>(max_pixels / std::max<size_t>(width, 1), 1, 0xFFFF));
    f.camera.CameraStatus.Width = width;
    f.camera.CameraStatus.Height =
        data.ConsumeIntegralInRange<WORD>(0, large ? max_lines : std::min<WORD>(16, max_lines));
    f.out_format = small_or_any(data, 3);
    f.with_csc = data.ConsumeBool();
    if (f.with_csc)
        data.ConsumeData(&f.csc, sizeof(f.csc));
    f.with_lut = data.ConsumeBool();
    if (f.with_lut)
        data.ConsumeData(&f.lut, sizeof(f.lut));
    return f;
}

// The layouts of the raw frame and the image, as the card and the decoder define them.
struct Geometry {
    bool supported = false;
    int min_stride = 0;
    size_t raw_bytes = 0;
    size_t lines = 0; // image lines
};

Geometry geometry_of(const Frame& f) {
    Geometry g;
    const DWORD pixel_format = f.camera.PixelFormat;
    const DWORD out_code = std::max(f.out_format, pixel_format);
    if (out_code > 2)
        return g;
    g.supported = true;
    const size_t width = f.camera.CameraStatus.Width;
    static constexpr int kPixelBytes[3] = {4, 2, 3};
    g.min_stride = (static_cast<int>(width) * kPixelBytes[out_code] + 3) & ~3;
    const bool one_field = f.camera.CameraStatus.Mode == CAMERA_MODE_INTERLACED &&
                           f.camera.TransferMode == TRANSFER_FIELDS;
    g.lines = f.camera.CameraStatus.Height / (one_field ? 2 : 1);
    const size_t line_bytes =
        pixel_format == PIXEL_FORMAT_YCRCB_20BIT
            ? 8 * ((2 * width + 5) / 6)
            : ((pixel_format == PIXEL_FORMAT_YCRCB_16BIT ? 2 : 3) * width + 3) & ~size_t{3};
    g.raw_bytes = line_bytes * g.lines;
    return g;
}

// An image of exactly |stride| x lines addressable bytes in a buffer kept between inputs; pOut is
// its first line in the stride's direction.
class Image {
public:
    Image(KeptBuffer& buffer, int stride, size_t lines)
        : stride_(stride), lines_(lines), bytes_(static_cast<size_t>(std::abs(stride)) * lines),
          buffer_(buffer.take(std::max<size_t>(bytes_, 1))) {}
    // Marks every byte as not written by the decoder.
    void clear() { std::memset(buffer_, kUntouched, bytes_); }
    void* out() const {
        if (stride_ >= 0 || lines_ == 0)
            return buffer_;
        return buffer_ + static_cast<size_t>(-stride_) * (lines_ - 1);
    }
    // Image line k as the decoder addresses it.
    const uint8_t* line(size_t k) const {
        return static_cast<const uint8_t*>(out()) + static_cast<ptrdiff_t>(k) * stride_;
    }
    bool untouched() const {
        return std::all_of(buffer_, buffer_ + bytes_, [](uint8_t b) { return b == kUntouched; });
    }

private:
    int stride_;
    size_t lines_;
    size_t bytes_;
    uint8_t* buffer_;
};

// The raw frame: the input's pixel bytes repeated to the frame's size, in a buffer kept between
// inputs.
const uint8_t* raw_frame(KeptBuffer& buffer, const std::vector<uint8_t>& pixels, size_t bytes) {
    uint8_t* raw = buffer.take(std::max<size_t>(bytes, 1));
    const uint8_t filler = 0x5A;
    const uint8_t* pattern = pixels.empty() ? &filler : pixels.data();
    size_t filled = std::min(pixels.empty() ? size_t{1} : pixels.size(), bytes);
    std::memcpy(raw, pattern, filled);
    // Doubling copies: a short pattern over a large frame takes a few calls, not one per repeat.
    while (filled < bytes) {
        const size_t n = std::min(filled, bytes - filled);
        std::memcpy(raw + filled, raw, n);
        filled += n;
    }
    return raw;
}

BYTE decode(const Frame& f, const void* raw, const Image* image, int* stride) {
    return ORVSDI_Decode(&f.camera, raw, image ? image->out() : nullptr, stride, f.out_format,
                         f.with_csc ? &f.csc : nullptr, f.with_lut ? &f.lut : nullptr);
}

void check_query(const Frame& f, const Geometry& g, const void* raw) {
    int stride = 0;
    const BYTE status = decode(f, raw, nullptr, &stride);
    if (!g.supported) {
        require(status == ORVSDI_STATUS_NOT_SUPPORTED, "an unknown format was not refused");
        return;
    }
    require(status == ORVSDI_STATUS_INVALID_PARAMETER, "the stride query did not answer 1");
    if (stride != g.min_stride)
        fail("the stride query answered " + std::to_string(stride) + " instead of " +
             std::to_string(g.min_stride));
}

int pick_stride(FuzzedDataProvider& data, int min_stride) {
    int stride = min_stride;
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
        stride = data.ConsumeIntegralInRange(0, std::max(min_stride - 1, 0));
        break;
    case 1:
        stride = min_stride + data.ConsumeIntegralInRange(1, 64);
        break;
    default:
        break;
    }
    return data.ConsumeBool() ? -stride : stride;
}

void check_lines_match(const Image& a, const Image& b, size_t lines, int stride) {
    const size_t row = static_cast<size_t>(std::abs(stride));
    for (size_t k = 0; k < lines; ++k)
        if (std::memcmp(a.line(k), b.line(k), row) != 0)
            fail("line " + std::to_string(k) + " differs between top-down and bottom-up decoding");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Large pictures are split between two workers (the calling thread and one helper), enough
    // to run the per-worker paths; more would mostly wait for each other on a busy machine.
    setenv("OMP_NUM_THREADS", "2", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const Frame frame = read_frame(input);
    const Geometry g = geometry_of(frame);
    int stride = g.supported ? pick_stride(input, g.min_stride) : 0;

    static KeptBuffer raw_buffer, image_buffer, flipped_buffer;
    const uint8_t* raw = raw_frame(raw_buffer, input.ConsumeRemainingBytes<uint8_t>(), g.raw_bytes);

    check_query(frame, g, raw);
    if (!g.supported)
        return 0;
    Image image(image_buffer, stride, g.lines);
    image.clear();
    const int given = stride;
    const BYTE status = decode(frame, raw, &image, &stride);
    if (std::abs(given) < g.min_stride) {
        require(status == ORVSDI_STATUS_INVALID_PARAMETER && stride == g.min_stride,
                "a stride below the minimum was not answered with the minimum");
        require(image.untouched(), "a refused decode wrote into the image");
        return 0;
    }
    if (status == ORVSDI_STATUS_NO_MEMORY)
        return 0;
    if (status != ORVSDI_STATUS_OK)
        fail("decoding failed with " + std::to_string(status));
    int flipped = -stride;
    Image other(flipped_buffer, flipped, g.lines);
    other.clear();
    const BYTE again = decode(frame, raw, &other, &flipped);
    if (again == ORVSDI_STATUS_NO_MEMORY)
        return 0;
    require(again == ORVSDI_STATUS_OK, "decoding with the opposite stride failed");
    check_lines_match(image, other, g.lines, stride);
    return 0;
}
