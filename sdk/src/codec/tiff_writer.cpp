#include "tiff_writer.h"
#include "vector_level.h"

#include <immintrin.h>

#include <memory>
#include <utility>
#include <tiffio.h>

namespace orvsdi {

namespace {

constexpr tmsize_t kWriteBuffer = 1 << 20;

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

class TagWriter {
public:
    TagWriter(const log::Site& site, TIFF* tif) : site_(site), tif_(tif) {}

    template <class... Values> bool set(const char* text, uint32_t tag, Values... values) {
        const int result = TIFFSetField(tif_, tag, values...);
        if (result != 1)
            failed(text, result);
        return result == 1;
    }
    void failed(const char* text, int result) {
        log::record(site_, log::kError, ORVSDI_STATUS_FAILED, u"Can't save TIFF file: %hs = %d",
                    text, result);
        status_ = ORVSDI_STATUS_FAILED;
    }
    BYTE status() const { return status_; }

private:
    const log::Site& site_;
    TIFF* tif_;
    BYTE status_ = ORVSDI_STATUS_OK;
};

// Five pixels a step, 16 bytes read and written in place: the 16th is the next step's first byte,
// written back unchanged, and each load comes before the store that overlaps it.
__attribute__((target("ssse3"))) int bgr_to_rgb_ssse3(uint8_t* line, int width) {
    const int64_t bytes = 3 * int64_t{width};
    if (bytes < 16)
        return 0;
    const int64_t steps = (bytes - 16) / 15 + 1;
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    for (int64_t s = 0; s + 1 < steps; ++s) {
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 15 * (s + 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 15 * s), _mm_shuffle_epi8(v, order));
        v = next;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 15 * (steps - 1)),
                     _mm_shuffle_epi8(v, order));
    return static_cast<int>(5 * steps);
}

// Swaps blue and red of one line in place, just before libtiff copies it.
void bgr_to_rgb(uint8_t* line, int width) {
    int x = vector_level() >= VectorLevel::Avx2 ? bgr_to_rgb_ssse3(line, width) : 0;
    for (uint8_t* p = line + 3 * static_cast<size_t>(x); x < width; ++x, p += 3)
        std::swap(p[0], p[2]);
}

void write_lines(TIFF* tif, TagWriter& tags, DecodedFrame& frame, bool to_rgb) {
    // Without an image length libtiff would flush every 8 KiB; the file is the same either way.
    TIFFWriteBufferSetup(tif, nullptr, kWriteBuffer);
    for (int row = 0; row < frame.height(); ++row) {
        if (to_rgb)
            bgr_to_rgb(frame.line(row), frame.width());
        const int result = TIFFWriteScanline(tif, frame.line(row), static_cast<uint32_t>(row), 0);
        if (result != 1) {
            tags.failed("TIFFWriteScanline(tif, unpackedPixels+strideSize*row, row)", result);
            return;
        }
    }
}

} // namespace

BYTE write_tiff(const log::Site& site, const std::string& utf8_path, DecodedFrame& frame) {
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(utf8_path.c_str(), "w"));
    if (!tif) {
        log::record(site, log::kError, ORVSDI_STATUS_FAILED, u"Can't create TIFF file");
        return ORVSDI_STATUS_FAILED;
    }
    TagWriter tags(site, tif.get());
    if (!tags.set("TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)",
                  TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG))
        return tags.status();
    const bool photometric = tags.set("TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)",
                                      TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    const bool samples = tags.set("tifferr = TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL,3)",
                                  TIFFTAG_SAMPLESPERPIXEL, 3);
    const bool bits =
        tags.set("TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE,8)", TIFFTAG_BITSPERSAMPLE, 8);
    tags.set("TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE)", TIFFTAG_COMPRESSION,
             COMPRESSION_NONE);
    tags.set("TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, cameraData->CameraStatus.Width)",
             TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(frame.width()));
    write_lines(tif.get(), tags, frame, photometric && samples && bits);
    if (TIFFFlush(tif.get()) != 1)
        tags.failed("TIFFClose(tif)", 0);
    return tags.status();
}

} // namespace orvsdi
