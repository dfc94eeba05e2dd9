// ORVSDI_Decode: raw frames of the card to 16-bit YCrCb, 8-bit YCrCb or BGR images.
#include "ORVSDI.h"
#include "bgr_converter.h"
#include "channel_swap.h"
#include "decode_image.h"
#include "csc_defaults.h"
#include "frame_layout.h"
#include "ippi.h"
#include "identity/log_site.h"
#include "row_team.h"
#include "unpack10.h"
#include "work_memory.h"

#include <algorithm>
#include <cstdlib>

namespace orvsdi {

namespace {

constexpr char kDecode[] = "ORVSDI_Decode";
// Image writers reach this code through decode_image, but its records carry the name ORVSDI_Decode
// for them too.
#define DECODE_SITE ORVSDI_LOG_SITE(log::kGroupUnpack, kDecode, log::kUnitUnpack)

// The stride is signed. With a negative one, base is the last line in memory and line k lies k
// strides before it, which gives a bottom-up image.
struct Target {
    uint8_t* base;
    int64_t stride;
    uint8_t* line(int64_t k) const { return base + k * stride; }
};

// Raw lines follow each other without gaps beyond their own rounding. The offset is computed in 64
// bits so that large frames do not overflow it.
struct Source {
    const uint8_t* base;
    uint64_t line_bytes;
    const uint8_t* line(int64_t i) const { return base + static_cast<uint64_t>(i) * line_bytes; }
};

// Pictures below this many pixels are not worth waking the worker threads for.
constexpr int64_t kParallelPixels = 1 << 16;
// Small pieces let the threads that do run take over the rows of one whose core is busy.
constexpr int64_t kPiecesPerWorker = 8;

int64_t rows_per_piece(int64_t rows, int workers) {
    // 1080 rows on 8 workers make pieces of 1080 / 64 = 16 rows. With 20 rows the division gives
    // 0, so the minimum of 1 applies.
    return std::max<int64_t>(1, rows / (int64_t{workers} * kPiecesPerWorker));
}

// Calls fn(source line, output line, worker) for every line of the map.
template <class LineFn>
void for_each_line(const LineMap& map, int width, int workers, LineFn&& fn) {
    const int64_t n = map.source_lines;
    // A 320x200 picture has 64000 pixels, below the limit of 65536, and stays on one worker. The
    // count is only ever lowered here, so scratch lines taken for the full number still suffice.
    if (n * width < kParallelPixels)
        workers = 1;
    run_rows(n, rows_per_piece(n, workers), workers, [&](int64_t first, int64_t end, int worker) {
        // The map sends each source line to an output line of its own, so workers can write at the
        // same time without locks.
        for (int64_t i = first; i < end; ++i)
            fn(i, map.out_line(i), worker);
    });
}

template <class LineFn> void for_each_line(const LineMap& map, int width, LineFn&& fn) {
    for_each_line(map, width, row_workers(), [&](int64_t i, int64_t k, int) { fn(i, k); });
}

// Per-worker scratch lines of `bytes` each, taken before any output is written.
class WorkerLines {
public:
    // Each line is rounded up to a multiple of 64 bytes, for example 7684 to 7744, which keeps the
    // workers' lines apart. A width of zero still asks for 64 bytes, so it is not mistaken for a
    // lack of memory.
    WorkerLines(uint64_t bytes, int workers)
        : bytes_((std::max<uint64_t>(bytes, 1) + 63) & ~uint64_t{63}),
          base_(thread_scratch(bytes_ * static_cast<uint64_t>(workers))) {}
    explicit operator bool() const { return base_ != nullptr; }
    uint8_t* of(int worker) const { return base_ + bytes_ * static_cast<uint64_t>(worker); }

private:
    // Declared before base_ because members are initialised in this order and base_ is computed
    // from it.
    uint64_t bytes_;
    uint8_t* base_;
};

BYTE no_memory(uint64_t bytes) {
    log::record(DECODE_SITE, log::kError, ORVSDI_STATUS_NO_MEMORY,
                u"Can't allocate %I64u bytes of work memory", bytes);
    return ORVSDI_STATUS_NO_MEMORY;
}

BYTE decode_10bit(const Picture& p, const Source& src, const Target& dst, DWORD out_code,
                  const ORVSDI_CSC& csc, const ORVSDI_LUT* lut, ChannelOrder order) {
    // Two samples per pixel: one luma and one chroma value, the chroma alternating between Cb and
    // Cr.
    const size_t samples = 2 * static_cast<size_t>(p.width);
    const LineMap map = converted_lines(p);
    // Unpacked samples already are the output here, so they go straight to the image without
    // scratch memory.
    if (out_code == 0) {
        for_each_line(map, p.width, [&](int64_t i, int64_t k) {
            unpack_line_10(src.line(i), samples, dst.line(k));
        });
        return ORVSDI_STATUS_OK;
    }
    // Asked once and used for both the scratch lines and the loop, so that every worker number has
    // a line.
    const int workers = row_workers();
    WorkerLines lines(2 * samples, workers);
    if (!lines)
        return no_memory(2 * samples);
    if (out_code == 1) {
        const IppiSize row{static_cast<int>(samples), 1};
        const int step = static_cast<int>(2 * samples);
        for_each_line(map, p.width, workers, [&](int64_t i, int64_t k, int worker) {
            uint8_t* line = lines.of(worker);
            auto* work = reinterpret_cast<Ipp16u*>(line);
            unpack_line_10(src.line(i), samples, line);
            // Moves the 10-bit sample to the top of its 16-bit word before the reduction to 8
            // bits: 940 becomes 60160, whose high byte is 235.
            ippiLShiftC_16u_C1IR(6, work, step, row);
            ippiReduceBits_16u8u_C1R(work, step, dst.line(k), step, row, 0, ippDitherNone, 256);
        });
        return ORVSDI_STATUS_OK;
    }
    BgrConverter conv;
    if (!make_bgr_converter(csc, lut, 10, conv))
        return no_memory(sizeof(ColorTables));
    // Set after the converter is built and before any line runs, since all workers share this one
    // converter.
    conv.red_first = order == ChannelOrder::Rgb;
    for_each_line(map, p.width, workers, [&](int64_t i, int64_t k, int worker) {
        uint8_t* line = lines.of(worker);
        unpack_line_10(src.line(i), samples, line);
        convert_line(conv, reinterpret_cast<const uint16_t*>(line), p.width, dst.line(k));
    });
    return ORVSDI_STATUS_OK;
}

BYTE convert_8bit(const Picture& p, const Source& src, const Target& dst, const ORVSDI_CSC& csc,
                  const ORVSDI_LUT* lut, ChannelOrder order) {
    BgrConverter conv;
    if (!make_bgr_converter(csc, lut, 8, conv))
        return no_memory(sizeof(ColorTables));
    conv.red_first = order == ChannelOrder::Rgb;
    // The raw samples already have 8 bits and are converted where they lie, so no scratch lines
    // are needed.
    for_each_line(converted_lines(p), p.width, [&](int64_t i, int64_t k) {
        convert_line(conv, src.line(i), p.width, dst.line(k));
    });
    return ORVSDI_STATUS_OK;
}

// Copies lines of 2 (YCrCb) or 3 (BGR, or RGB when red comes first) bytes per pixel, weaving the
// fields of a frame.
BYTE copy_lines(const Picture& p, const Source& src, const Target& dst, DWORD pixel_format,
                bool red_first) {
    if (p.width == 0)
        return ORVSDI_STATUS_OK;
    // Each call copies a single row, so the step never moves to another line. The output stride,
    // which may be negative, is applied by dst.line.
    const int src_step = static_cast<int>(src.line_bytes);
    for_each_line(copied_lines(p), p.width, [&](int64_t i, int64_t k) {
        if (pixel_format == PIXEL_FORMAT_YCRCB_16BIT) {
            ippiCopy_16u_C1R(reinterpret_cast<const Ipp16u*>(src.line(i)), src_step,
                             reinterpret_cast<Ipp16u*>(dst.line(k)), src_step, {p.width, 1});
        } else {
            ippiCopy_8u_C3R(src.line(i), src_step, dst.line(k), src_step, {p.width, 1});
            // The swap works on the copied line, as the caller's raw pixels are const.
            if (red_first)
                swap_red_blue(dst.line(k), p.width);
        }
    });
    return ORVSDI_STATUS_OK;
}

// The result refers to one of the arguments, so the fallback has to outlive its use; decode_image
// keeps it in a local variable.
const ORVSDI_CSC& converter_for(const ORVSDI_CSC* given, const ORVSDI_CSC& fallback) {
    return (given && !converter_values_all_zero(*given)) ? *given : fallback;
}

} // namespace

BYTE decode_image(const ORVSDI_CameraData* cameraData, const void* pRawPixels, void* pOut,
                  int* pStrideSize, DWORD outFormat, const ORVSDI_CSC* pCSC, const ORVSDI_LUT* pLUT,
                  ChannelOrder order) {
    if (!cameraData) {
        log::record(DECODE_SITE, log::kError, ORVSDI_STATUS_INVALID_PARAMETER,
                    u"cameraData is NULL");
        return ORVSDI_STATUS_INVALID_PARAMETER;
    }
    if (!pStrideSize) {
        log::record(DECODE_SITE, log::kError, ORVSDI_STATUS_INVALID_PARAMETER,
                    u"pStrideSize is NULL");
        return ORVSDI_STATUS_INVALID_PARAMETER;
    }
    const DWORD pixel_format = cameraData->PixelFormat;
    // The higher code wins, so a raw format is never turned back into a lower output code: output
    // format 0 with pixel format 2 is handled as 2.
    const DWORD out_code = std::max(outFormat, pixel_format);
    if (out_code > 2) {
        log::record(DECODE_SITE, log::kError, ORVSDI_STATUS_NOT_SUPPORTED,
                    u"Pixel format %u or output format %u not supported", pixel_format, outFormat);
        return ORVSDI_STATUS_NOT_SUPPORTED;
    }
    const Picture p = picture_of(*cameraData);
    const int min_stride = minimum_stride(p.width, out_code);
    // Doubles as the size query: with a null buffer or too short a stride the minimum is stored
    // for the caller, 5760 for BGR at width 1920, and nothing is logged. The absolute value admits
    // bottom-up strides.
    if (!pRawPixels || !pOut || std::llabs(static_cast<long long>(*pStrideSize)) < min_stride) {
        *pStrideSize = min_stride;
        return ORVSDI_STATUS_INVALID_PARAMETER;
    }

    const Source src{static_cast<const uint8_t*>(pRawPixels),
                     raw_line_bytes(p.width, pixel_format)};
    const Target dst{static_cast<uint8_t*>(pOut), *pStrideSize};
    const ORVSDI_CSC defaults = default_csc();
    switch (pixel_format) {
    case PIXEL_FORMAT_YCRCB_20BIT:
        return decode_10bit(p, src, dst, out_code, converter_for(pCSC, defaults), pLUT, order);
    case PIXEL_FORMAT_YCRCB_16BIT:
        // The output code is 1 or 2 here. Only BGR needs colour conversion, while code 1 is the
        // raw layout itself and is copied.
        if (out_code == 2)
            return convert_8bit(p, src, dst, converter_for(pCSC, defaults), pLUT, order);
        return copy_lines(p, src, dst, pixel_format, false);
    default:
        return copy_lines(p, src, dst, pixel_format, order == ChannelOrder::Rgb);
    }
}

} // namespace orvsdi

// Fixes the channel order to blue first; callers that need red first use decode_image directly.
BYTE ORVSDI_Decode(const ORVSDI_CameraData* cameraData, const void* pRawPixels, void* pOut,
                   int* pStrideSize, DWORD outFormat, const ORVSDI_CSC* pCSC,
                   const ORVSDI_LUT* pLUT) {
    return orvsdi::decode_image(cameraData, pRawPixels, pOut, pStrideSize, outFormat, pCSC, pLUT,
                                orvsdi::ChannelOrder::Bgr);
}
