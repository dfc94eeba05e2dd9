// JPEG files through libjpeg: BGR lines with pad bytes in, YCbCr 4:2:2 out.
#pragma once

#include "decoded_frame.h"

#include <string>

namespace orvsdi {

// quality goes to the library unchanged (it takes 1-100 and clamps other values). 255 when the
// file cannot be written.
BYTE write_jpeg(const log::Site& site, const std::string& utf8_path, const DecodedFrame& frame,
                int quality);

} // namespace orvsdi
