// The compressors the layer lists in the video and audio compressor categories.
#pragma once

#include "../device_moniker.h"

#include <vector>

namespace velm::dshow {

// One device per built-in compressor of the category whose encoder libavcodec has, in the
// catalogue's order; each binds a new filter.
std::vector<DeviceDescription> builtin_compressors(REFCLSID category);

} // namespace velm::dshow
