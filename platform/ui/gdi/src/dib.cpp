/*
 * Checks bitmap headers and turns rows of DIB pixels into opaque XRGB words, one line at a time. A
 * header is first reduced to a DibLayout, from which callers work out where each row lies; the
 * line converters check no bounds, so that step must come first. For shrinking, ShrinkColumns
 * assigns source columns to target pixels, add_line gathers lines into sums that the caller owns
 * and clears, and average_line turns the sums into pixels.
 */
#include "dib.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace velm::ui::gdi {

namespace {

// `takes` decides which depths are accepted; the other checks are shared. A negative height means
// top-down rows, and INT32_MIN is refused because its magnitude does not fit an int.
std::optional<DibLayout> layout_of(const BITMAPINFO* info, bool (*takes)(WORD bits)) {
    if (!info)
        return std::nullopt;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        !takes(h.biBitCount))
        return std::nullopt;
    const int64_t lines = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    // Rows are padded to 32 bits: 3 pixels of 24 bits are 72 bits, which gives 12 bytes. The limit
    // is then tested by division, so no product can overflow.
    const int64_t stride = (int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    if (stride > kMaxDibBytes || lines > kMaxDibBytes / stride)
        return std::nullopt;
    return DibLayout{h.biWidth, int(lines), h.biHeight > 0, h.biBitCount, size_t(stride)};
}

uint32_t xrgb(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// Pixel x of a line of 1, 4 or 8 bits, the leftmost in the high bits of its byte.
unsigned index_at(const uint8_t* line, int bits, int x) {
    const size_t bit = size_t(x) * unsigned(bits);
    // With 4 bits, x = 2 starts at bit 8 and shifts by 4 (high half of byte 1), and x = 3 shifts
    // by 0 (low half).
    const unsigned shift = 8 - unsigned(bits) - unsigned(bit % 8);
    return (line[bit / 8] >> shift) & ((1u << bits) - 1);
}

uint8_t five_to_eight(unsigned v) {
    // Repeating the top bits at the bottom spreads the range fully: 0 stays 0, 16 becomes 132 and
    // 31 becomes 255.
    return uint8_t((v << 3) | (v >> 2));
}

#if defined(__x86_64__) || defined(__i386__)
// Four 24-bit pixels at a time while a 16-byte load stays inside the line (its last pixels are
// left to the caller); returns the pixels done. Every frame the live view shows comes this way.
__attribute__((target("ssse3"))) int convert_24_ssse3(const uint8_t* from, int width,
                                                      uint32_t* to) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    // Each load reads 16 bytes but uses 12. Six pixels left are 18 bytes, enough; five would be
    // 15, one short. A width of 10 converts 8 pixels here and leaves 2.
    for (; x + 6 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * size_t(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_or_si128(_mm_shuffle_epi8(p, spread), opaque));
    }
    return x;
}
#endif

} // namespace

std::optional<DibLayout> dib_layout(const BITMAPINFO* info) {
    return layout_of(info, [](WORD bits) { return bits == 24 || bits == 32; });
}

// Shares no depth with dib_layout, so SetDIBits can try one after the other without ambiguity.
std::optional<DibLayout> indexed_dib_layout(const BITMAPINFO* info) {
    return layout_of(info,
                     [](WORD bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16; });
}

void convert_indexed_line(const BITMAPINFO* info, const uint8_t* from, int width, uint32_t* to) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 16) {
        for (int x = 0; x < width; ++x) {
            const unsigned p = unsigned(from[2 * x]) | unsigned(from[2 * x + 1]) << 8;
            to[x] = xrgb(five_to_eight((p >> 10) & 31), five_to_eight((p >> 5) & 31),
                         five_to_eight(p & 31));
        }
        return;
    }
    // The table follows the header, whatever its size; 0 entries used means all of them.
    const auto* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    // The count is capped at what the depth can index: 200 entries declared at 4 bits become 16.
    const size_t colours =
        h.biClrUsed ? std::min<size_t>(h.biClrUsed, 1u << h.biBitCount) : size_t(1) << h.biBitCount;
    for (int x = 0; x < width; ++x) {
        const unsigned index = index_at(from, h.biBitCount, x);
        // Stays zero, hence black, for an index past the table. The copy by memcpy makes no demand
        // on the table's alignment.
        RGBQUAD c{};
        if (index < colours)
            std::memcpy(&c, table + 4 * size_t(index), sizeof(c));
        to[x] = xrgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
}

void convert_line(const uint8_t* from, int bits, int width, uint32_t* to) {
    // A pixel's bytes are the low bytes of its little-endian word.
    if (bits == 32) {
        for (int x = 0; x < width; ++x) {
            uint32_t p;
            std::memcpy(&p, from + 4 * size_t(x), 4);
            to[x] = p | 0xFF000000u;
        }
        return;
    }
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    // The vector code needs a run-time CPU check; the loop below finishes the line from x, or does
    // all of it when x is still 0.
    if (__builtin_cpu_supports("ssse3"))
        x = convert_24_ssse3(from, width, to);
#endif
    for (; x < width; ++x)
        to[x] = xrgb(from[3 * x + 2], from[3 * x + 1], from[3 * x]);
}

// Width 10 to size 4 gives edges 0, 2, 5, 7, 10, so each column is used exactly once. The size
// must not exceed the width, or a pixel would cover no column and its scale would divide by zero.
ShrinkColumns::ShrinkColumns(int width, int size) : edges(size_t(size) + 1), scales(size_t(size)) {
    for (size_t x = 0; x <= size_t(size); ++x)
        edges[x] = int(int64_t(x) * width / size);
    for (size_t x = 0; x < size_t(size); ++x)
        scales[x] = 1.0 / (edges[x + 1] - edges[x]);
}

// Adds to what is already there, so sums must be cleared before each target line. At
// kMaxShrinkLines a sum reaches at most 2^24 * 255 = 4278190080, just under 2^32.
void add_line(const uint8_t* __restrict from, int bits, int width, uint32_t* __restrict sums) {
    if (bits == 24) {
        const size_t bytes = size_t(width) * 3;
        for (size_t i = 0; i < bytes; ++i)
            sums[i] += from[i];
        return;
    }
    for (size_t x = 0; x < size_t(width); ++x)
        for (size_t c = 0; c < 3; ++c)
            sums[3 * x + c] += from[4 * x + c];
}

void average_line(const uint32_t* sums, const ShrinkColumns& columns, int lines, uint32_t* to) {
    const double line_scale = 1.0 / lines;
    for (size_t x = 0; x < columns.scales.size(); ++x) {
        // Column sums can nearly fill 32 bits, so adding several needs 64.
        uint64_t b = 0, g = 0, r = 0;
        for (const uint32_t *p = sums + 3 * size_t(columns.edges[x]),
                            *end = sums + 3 * size_t(columns.edges[x + 1]);
             p < end; p += 3) {
            b += p[0];
            g += p[1];
            r += p[2];
        }
        const double scale = columns.scales[x] * line_scale;
        // Adding 0.5 rounds to nearest: 2 columns by 3 lines of value 200 sum to 1200, and 1200 /
        // 6 + 0.5 is cut to 200.
        const auto mean = [scale](uint64_t sum) { return uint8_t(double(sum) * scale + 0.5); };
        to[x] = xrgb(mean(r), mean(g), mean(b));
    }
}

} // namespace velm::ui::gdi
