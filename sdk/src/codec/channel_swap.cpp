#include "channel_swap.h"
#include "vector_level.h"

#include <immintrin.h>

#include <utility>

namespace orvsdi {

namespace {

// Five pixels a step, 16 bytes read and written in place: the 16th is the next step's first byte,
// written back unchanged, and each load comes before the store that overlaps it. Returns the
// pixels swapped.
__attribute__((target("ssse3"))) int64_t swap_ssse3(uint8_t* pixels, int64_t count) {
    const int64_t bytes = 3 * count;
    if (bytes < 16)
        return 0;
    const int64_t steps = (bytes - 16) / 15 + 1;
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    for (int64_t s = 0; s + 1 < steps; ++s) {
        const __m128i next =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 15 * (s + 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 15 * s), _mm_shuffle_epi8(v, order));
        v = next;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 15 * (steps - 1)),
                     _mm_shuffle_epi8(v, order));
    return 5 * steps;
}

} // namespace

void swap_red_blue(uint8_t* pixels, int64_t count) {
    int64_t x = vector_level() >= VectorLevel::Avx2 ? swap_ssse3(pixels, count) : 0;
    for (uint8_t* p = pixels + 3 * x; x < count; ++x, p += 3)
        std::swap(p[0], p[2]);
}

} // namespace orvsdi
