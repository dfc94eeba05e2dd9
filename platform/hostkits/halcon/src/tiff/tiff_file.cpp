/*
 * Writes the images of one grab as a single uncompressed TIFF picture through libtiff. The images
 * are checked before the file is created, so refused ones leave an existing file of that name
 * alone. The tags are set next, then each image goes in row by row as a sample plane of its own,
 * and a final flush brings out late write errors.
 */
#include "tiff.h"

#include <tiffio.h>

#include <memory>

namespace velm::halconhost {
namespace {

// Lets the unique_ptr close the file on every way out of write_tiff, the failing ones included.
struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// Reads images[0], so there must be at least one image; write_tiff tests the count first. A width
// or height of 0 is refused as well.
bool same_size(const Images& images) {
    for (const HAcqImage& image : images.images())
        if (image.width != images[0].width || image.height != images[0].height)
            return false;
    return images[0].width > 0 && images[0].height > 0;
}

} // namespace

bool write_tiff(const std::string& path, const Images& images, std::string& error) {
    const size_t samples = images.size();
    if ((samples != 1 && samples != 3) || !same_size(images)) {
        error = "not one or three images of one size";
        return false;
    }
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpen(path.c_str(), "w"));
    if (!tiff) {
        error = "cannot create " + path;
        return false;
    }
    const uint32_t width = uint32_t(images[0].width), height = uint32_t(images[0].height);
    TIFF* t = tiff.get();
    // The tags describe the layout of the data, so they are set before the first row is written.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // The default strip size is worked out from the width, the sample size and the plane layout,
    // so this comes after those tags.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    // Planes are written one after the other, as the separate layout stores them. Rows follow each
    // other without padding: at width 5, row 2 starts at byte 10.
    for (size_t sample = 0; sample < samples; ++sample)
        for (uint32_t row = 0; row < height; ++row)
            if (TIFFWriteScanline(t, images[sample].plane + size_t(row) * width, row,
                                  uint16_t(sample)) < 0) {
                error = "cannot write " + path;
                return false;
            }
    // TIFFClose returns nothing, so the remaining data is flushed here, where a failure can still
    // be reported.
    if (!TIFFFlush(t)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace velm::halconhost
