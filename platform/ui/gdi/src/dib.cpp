#include "dib.h"

#include <cstring>

namespace velm::ui::gdi {

std::optional<DibLayout> dib_layout(const BITMAPINFO* info) {
    if (!info)
        return std::nullopt;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        (h.biBitCount != 24 && h.biBitCount != 32))
        return std::nullopt;
    const int64_t lines = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    const int64_t stride = (int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    if (stride > kMaxDibBytes || lines > kMaxDibBytes / stride)
        return std::nullopt;
    return DibLayout{h.biWidth, int(lines), h.biHeight > 0, h.biBitCount, size_t(stride)};
}

void convert_line(const uint8_t* from, int bits, int width, uint32_t* to) {
    if (bits == 32) {
        for (int x = 0; x < width; ++x, from += 4)
            to[x] = 0xFF000000u | uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | from[0];
        return;
    }
    for (int x = 0; x < width; ++x, from += 3)
        to[x] = 0xFF000000u | uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | from[0];
}

} // namespace velm::ui::gdi
