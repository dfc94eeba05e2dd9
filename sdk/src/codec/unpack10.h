// Unpacking of the card's 10-bit lines: six samples per little-endian 64-bit word at bits 0,
// 10, 20, 30, 40 and 50; each line starts on a word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvsdi {

inline size_t words_per_line_10(int width) {
    return (2 * static_cast<size_t>(width) + 5) / 6;
}

// Writes the first `samples` samples of a line as 16-bit words (0-1023) to dst, which may have
// any alignment.
void unpack_line_10(const uint8_t* line, size_t samples, uint8_t* dst);

} // namespace orvsdi
