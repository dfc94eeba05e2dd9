// RGB TIFF files through libtiff: 8 bits per sample, three samples, contiguous, uncompressed,
// written scanline by scanline.
#pragma once

#include "decoded_frame.h"

#include <string>

namespace orvsdi {

// Writes a frame decoded top-down with red first. 255 when
// the file cannot be created, a tag is refused, a scanline, the flush or the close fails.
BYTE write_tiff(const log::Site& site, const std::string& utf8_path, const DecodedFrame& frame);

} // namespace orvsdi
