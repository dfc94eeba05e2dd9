// Where and how the card draws the frame number into colour bars: five decimal digits of a
// 3 x 5 cell font on a black box near the top-left corner. Shared by drawing and reading.
#pragma once

#include <array>
#include <cstdint>

namespace velm::sim::stamp {

constexpr unsigned kCell = 8;   // pixels and frame lines per font cell
constexpr unsigned kDigits = 5; // 0 to 65535
constexpr unsigned kX = 32;     // first digit's left edge
constexpr unsigned kY = 32;     // digits' top frame line
constexpr unsigned kDigitPitch = 4 * kCell;
// The black box around the digits, one cell wider on every side.
constexpr unsigned kBoxX = kX - kCell;
constexpr unsigned kBoxY = kY - kCell;
constexpr unsigned kBoxWidth = (kDigits * 4 + 1) * kCell;
constexpr unsigned kBoxHeight = 7 * kCell;

constexpr uint16_t kInk = 940;  // 10-bit luma of a lit cell
constexpr uint16_t kPaper = 64; // 10-bit luma of the box

// Rows of each glyph, three bits each, most significant bit leftmost.
constexpr std::array<std::array<uint8_t, 5>, 10> kGlyphs{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

constexpr bool lit(unsigned digit, unsigned column, unsigned row) {
    return (kGlyphs[digit][row] >> (2 - column)) & 1;
}

// The decimal digits of a frame number, most significant first.
constexpr std::array<unsigned, kDigits> digits(uint32_t number) {
    std::array<unsigned, kDigits> d{};
    for (unsigned i = kDigits; i-- > 0;) {
        d[i] = number % 10;
        number /= 10;
    }
    return d;
}

} // namespace velm::sim::stamp
