/*
 * Saves a decoded RGB frame as an uncompressed TIFF through libtiff. write_tiff opens the file,
 * sets the tags, then hands the pixels over either as one strip or row by row. One TagWriter goes
 * through all these steps, so a failure in a tag, the pixels or the flush is logged and ends up in
 * the status returned.
 */
#include "tiff_writer.h"

#include <memory>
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

    // The values go on through C variadic arguments, where nothing converts them to the type
    // libtiff reads for the tag. That is why the callers cast width and height to uint32_t.
    template <class... Values> bool set(const char* text, uint32_t tag, Values... values) {
        const int result = TIFFSetField(tif_, tag, values...);
        if (result != 1)
            failed(text, result);
        return result == 1;
    }
    // Also called for failed pixel writes and the flush. The status is never set back to OK, so
    // one failure decides the result even when later steps succeed.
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

void write_lines(TIFF* tif, TagWriter& tags, const DecodedFrame& frame) {
    // Without an image length libtiff would flush every 8 KiB; the file is the same either way.
    TIFFWriteBufferSetup(tif, nullptr, kWriteBuffer);
    // No image length is set on this path: TIFFWriteScanline raises it as the rows arrive in
    // order.
    for (int row = 0; row < frame.height(); ++row) {
        const int result = TIFFWriteScanline(tif, frame.line(row), static_cast<uint32_t>(row), 0);
        if (result != 1) {
            tags.failed("TIFFWriteScanline(tif, unpackedPixels+strideSize*row, row)", result);
            return;
        }
    }
}

// Lines without padding are the file's one strip as they stand: libtiff writes them from the
// frame's memory instead of copying them line by line into its buffer. The file is the same.
void write_strip(TIFF* tif, TagWriter& tags, const DecodedFrame& frame) {
    // The length has to be known before the strip is written, since libtiff derives the number of
    // strips from it.
    if (!tags.set("TIFFSetField(tif, TIFFTAG_IMAGELENGTH, cameraData->CameraStatus.Height)",
                  TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(frame.height())))
        return;
    const tmsize_t bytes = static_cast<tmsize_t>(frame.bytes());
    const tmsize_t result = TIFFWriteEncodedStrip(tif, 0, frame.data(), bytes);
    if (result != bytes)
        tags.failed("TIFFWriteEncodedStrip(tif, 0, unpackedPixels, imageSize)",
                    static_cast<int>(result));
}

} // namespace

BYTE write_tiff(const log::Site& site, const std::string& utf8_path, const DecodedFrame& frame) {
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(utf8_path.c_str(), "w"));
    if (!tif) {
        log::record(site, log::kError, ORVSDI_STATUS_FAILED, u"Can't create TIFF file");
        return ORVSDI_STATUS_FAILED;
    }
    TagWriter tags(site, tif.get());
    if (!tags.set("TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)",
                  TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG))
        return tags.status();
    tags.set("TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)", TIFFTAG_PHOTOMETRIC,
             PHOTOMETRIC_RGB);
    tags.set("tifferr = TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL,3)", TIFFTAG_SAMPLESPERPIXEL, 3);
    tags.set("TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE,8)", TIFFTAG_BITSPERSAMPLE, 8);
    tags.set("TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE)", TIFFTAG_COMPRESSION,
             COMPRESSION_NONE);
    tags.set("TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, cameraData->CameraStatus.Width)",
             TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(frame.width()));
    // A width of 1920 with a stride of 5760 takes the strip path; any padding, say a stride of
    // 5764, would end up in the picture, so such frames go line by line.
    if (frame.height() > 0 && frame.stride() == 3 * frame.width())
        write_strip(tif.get(), tags, frame);
    else
        write_lines(tif.get(), tags, frame);
    // TIFFClose returns nothing, so buffered data is flushed here, while a failure can still reach
    // the status.
    if (TIFFFlush(tif.get()) != 1)
        tags.failed("TIFFClose(tif)", 0);
    return tags.status();
}

} // namespace orvsdi
