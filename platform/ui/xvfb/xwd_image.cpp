/*
 * Decodes a dump held in memory into a QImage in two stages: the header is read and checked
 * against the buffer's size, then each pixel is assembled from its bytes and split by the header's
 * colour masks. Unsupported or truncated input yields a null image before any pixel is read.
 */
#include "xwd_image.h"

#include <bit>

namespace velm::ui::xvfb {
namespace {

// The header's fields, big-endian 32-bit words, in file order.
enum Field {
    kHeaderSize,
    kFileVersion,
    kPixmapFormat,
    kPixmapDepth,
    kWidth,
    kHeight,
    kXOffset,
    kByteOrder,
    kBitmapUnit,
    kBitmapBitOrder,
    kBitmapPad,
    kBitsPerPixel,
    kBytesPerLine,
    kVisualClass,
    kRedMask,
    kGreenMask,
    kBlueMask,
    kBitsPerRgb,
    kColormapEntries,
    kColourCount,
    // Words 20 to 24 have no name here but still belong to the fixed header of 25 words, 100
    // bytes.
    kFieldCount = 25,
};

constexpr uint32_t kZPixmap = 2;
constexpr size_t kColourEntrySize = 12;

// The caller must make sure that four bytes exist at this offset.
uint32_t word(const std::vector<uint8_t>& data, size_t at) {
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
           data[at + 3];
}

// The mask's bits of a pixel, scaled to 0..255.
int channel(uint32_t pixel, uint32_t mask) {
    if (!mask)
        return 0;
    // Shifting by the mask's trailing zeros brings the field to bit 0. With mask 0xF800 the
    // maximum is 31, so a field value of 16 gives 16 * 255 / 31 = 131.
    uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    uint32_t max = mask >> std::countr_zero(mask);
    return int(value * 255 / max);
}

} // namespace

QImage read_xwd(const std::vector<uint8_t>& data) {
    if (data.size() < kFieldCount * 4)
        return {};
    uint32_t h[kFieldCount];
    for (size_t i = 0; i < kFieldCount; ++i)
        h[i] = word(data, i * 4);
    uint32_t bpp = h[kBitsPerPixel];
    // The size limits also keep width times bytes per pixel from wrapping in 32 bits.
    if (h[kFileVersion] != 7 || h[kPixmapFormat] != kZPixmap || (bpp != 24 && bpp != 32) ||
        h[kWidth] == 0 || h[kHeight] == 0 || h[kWidth] > 16384 || h[kHeight] > 16384 ||
        h[kBytesPerLine] < h[kWidth] * (bpp / 8))
        return {};
    // Pixels start after the header, whose stated size may exceed 100 bytes, and the 12-byte
    // colour entries.
    size_t pixels = size_t(h[kHeaderSize]) + size_t(h[kColourCount]) * kColourEntrySize;
    if (h[kHeaderSize] < kFieldCount * 4 ||
        pixels + size_t(h[kBytesPerLine]) * h[kHeight] > data.size())
        return {};
    QImage image{int(h[kWidth]), int(h[kHeight]), QImage::Format_RGB32};
    bool msb_first = h[kByteOrder] == 1;
    size_t bytes = bpp / 8;
    for (uint32_t y = 0; y < h[kHeight]; ++y) {
        const uint8_t* line = data.data() + pixels + size_t(y) * h[kBytesPerLine];
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (uint32_t x = 0; x < h[kWidth]; ++x) {
            const uint8_t* p = line + x * bytes;
            uint32_t v = 0;
            // Bytes 12 34 56 (hex) become 0x123456 when the most significant comes first,
            // otherwise 0x563412.
            for (size_t b = 0; b < bytes; ++b)
                v |= uint32_t(p[b]) << (8 * (msb_first ? bytes - 1 - b : b));
            out[x] =
                qRgb(channel(v, h[kRedMask]), channel(v, h[kGreenMask]), channel(v, h[kBlueMask]));
        }
    }
    return image;
}

} // namespace velm::ui::xvfb
