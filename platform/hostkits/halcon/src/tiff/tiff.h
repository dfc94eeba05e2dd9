// The images of a grab as a TIFF file.
#pragma once

#include "host/host.h"

#include <string>

namespace velm::halconhost {

// Writes one or three images of one size as one picture of as many 8-bit samples, each image
// a plane in the order given (three: an RGB picture whose samples are the planes as
// delivered). False with an error.
bool write_tiff(const std::string& path, const Images& images, std::string& error);

} // namespace velm::halconhost
