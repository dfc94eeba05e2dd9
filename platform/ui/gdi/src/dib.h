// Device-independent bitmaps: checking a header before any pixel is read, and turning rows of
// 24- or 32-bit pixels into an XRGB image.
#pragma once

#include "wingdi.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

namespace velm::ui::gdi {

constexpr int64_t kMaxDibBytes = 0x7FFFFFFF;

struct DibLayout {
    int width;
    int height; // lines, positive
    bool bottom_up;
    int bits;      // 24 or 32; 1, 4, 8 or 16 from indexed_dib_layout
    size_t stride; // bytes per line, a multiple of 4
};

// The layout of a well-formed BI_RGB header of 24 or 32 bits; nullopt for anything else,
// including pixels of more than 2^31 - 1 bytes.
std::optional<DibLayout> dib_layout(const BITMAPINFO* info);
// The same for 1, 4 and 8 bits (indices into the colour table after the header) and 16 bits
// (5-5-5 pixels), which only SetDIBits takes.
std::optional<DibLayout> indexed_dib_layout(const BITMAPINFO* info);
// One line of such pixels into XRGB words; an index past the table gives black.
void convert_indexed_line(const BITMAPINFO* info, const uint8_t* from, int width, uint32_t* to);

// The lines [top, top + count) of the picture (top line first) as XRGB pixels, columns
// [left, left + width). `line_bits(i)` gives picture line i's pixels, or nullptr for a line
// the caller does not have (left black).
template <class LineBits>
QImage to_xrgb(const DibLayout& layout, int left, int top, int width, int count,
               LineBits line_bits);

// One line of B G R (24-bit) or B G R X (32-bit) pixels into XRGB words.
void convert_line(const uint8_t* from, int bits, int width, uint32_t* to);

// The most lines shrink_xrgb takes: their byte sums stay inside 32 bits.
constexpr int kMaxShrinkLines = 1 << 24;

// The same rectangle as to_xrgb shrunk to `size` (not larger than it either way), each target
// pixel the average of the source pixels it covers; no full-size copy is made on the way.
// `line_bits(i)` never gives nullptr here.
template <class LineBits>
QImage shrink_xrgb(const DibLayout& layout, int left, int top, int width, int count, QSize size,
                   LineBits line_bits);

// The source columns of each target pixel of a line shrunk from `width` to `size` pixels.
struct ShrinkColumns {
    ShrinkColumns(int width, int size);
    std::vector<int> edges;     // pixel x covers [edges[x], edges[x + 1])
    std::vector<double> scales; // 1 / the columns pixel x covers
};
// Adds a line's B, G and R bytes into per-column sums (three a pixel).
void add_line(const uint8_t* from, int bits, int width, uint32_t* sums);
// XRGB pixels from the column sums of `lines` lines.
void average_line(const uint32_t* sums, const ShrinkColumns& columns, int lines, uint32_t* to);

template <class LineBits>
QImage to_xrgb(const DibLayout& layout, int left, int top, int width, int count,
               LineBits line_bits) {
    QImage image(width, count, QImage::Format_RGB32);
    for (int y = 0; y < count; ++y) {
        auto* to = reinterpret_cast<uint32_t*>(image.scanLine(y));
        if (const uint8_t* from = line_bits(top + y))
            convert_line(from + size_t(left) * size_t(layout.bits / 8), layout.bits, width, to);
        else
            std::fill(to, to + width, 0xFF000000u);
    }
    return image;
}

template <class LineBits>
QImage shrink_xrgb(const DibLayout& layout, int left, int top, int width, int count, QSize size,
                   LineBits line_bits) {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const ShrinkColumns columns(width, size.width());
    std::vector<uint32_t> sums(size_t(width) * 3);
    for (int y = 0; y < size.height(); ++y) {
        const int first = int(int64_t(y) * count / size.height());
        const int end = int(int64_t(y + 1) * count / size.height());
        std::fill(sums.begin(), sums.end(), 0u);
        for (int line = first; line < end; ++line)
            add_line(line_bits(top + line) + size_t(left) * size_t(layout.bits / 8), layout.bits,
                     width, sums.data());
        average_line(sums.data(), columns, end - first,
                     reinterpret_cast<uint32_t*>(image.scanLine(y)));
    }
    return image;
}

} // namespace velm::ui::gdi
