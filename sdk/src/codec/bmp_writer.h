// 24-bit BMP files: a 54-byte header and the BGR rows bottom-up, each padded to 4 bytes.
#pragma once

#include "decoded_frame.h"

namespace orvsdi {

// Writes header and rows of a frame decoded bottom-up; 255 when a write fails or the image
// does not fit a BMP file's 32-bit sizes.
BYTE write_bmp(const log::Site& site, HANDLE file, const DecodedFrame& frame);

} // namespace orvsdi
