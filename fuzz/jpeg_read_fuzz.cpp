// Fuzz target: the JPEG reader. The first byte picks the bitmap's form (channels, colour order,
// pad bytes, row order), the rest is the JPEG. Every input must come back as a code, never as an
// exit; a decoded picture may write only the bitmap its parameters describe.
#include "fuzz_check.h"

#include <ijl.h>

#include <cstdint>
#include <vector>

namespace {

using velm::fuzz::require;

// Pictures above this many bytes are read for their parameters only.
constexpr uint64_t kMaxBitmap = 16u << 20;

struct Properties {
    JPEG_CORE_PROPERTIES props{};
    Properties() { require(ijlInit(&props) == IJL_OK, "ijlInit failed"); }
    ~Properties() { ijlFree(&props); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t form = data[0];
    std::vector<uint8_t> jpeg(data + 1, data + size);
    Properties p;
    p.props.JPGBytes = jpeg.data();
    p.props.JPGSizeBytes = DWORD(jpeg.size());
    if (ijlRead(&p.props, IJL_JBUFF_READPARAMS) != IJL_OK)
        return 0;
    const bool grey = form & 1;
    const DWORD channels = grey ? 1 : 3;
    const DWORD pad = (form >> 1) & 3;
    const uint64_t row = uint64_t(p.props.JPGWidth) * channels + pad;
    const uint64_t bytes = row * p.props.JPGHeight;
    if (p.props.JPGWidth == 0 || p.props.JPGHeight == 0 || bytes > kMaxBitmap)
        return 0;
    std::vector<uint8_t> bitmap(bytes);
    bitmap.shrink_to_fit(); // a write past it is caught
    p.props.DIBBytes = bitmap.data();
    p.props.DIBWidth = p.props.JPGWidth;
    p.props.DIBHeight = (form & 8) ? -int(p.props.JPGHeight) : int(p.props.JPGHeight);
    p.props.DIBPadBytes = pad;
    p.props.DIBChannels = channels;
    p.props.DIBColor = grey ? IJL_G : (form & 16) ? IJL_RGB : IJL_BGR;
    const IJLERR read = ijlRead(&p.props, IJL_JBUFF_READWHOLEIMAGE);
    require(read <= IJL_OK, "ijlRead returned a code that is not one");
    return 0;
}
