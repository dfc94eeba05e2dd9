// The widest vector instructions the decoder's kernels may use on this processor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvsdi {

enum class VectorLevel { Scalar = 0, Avx2 = 1, Avx512 = 2 };

// The best level the processor supports, capped by the limit below.
VectorLevel vector_level();

// Caps the level (tests run every kernel against the reference); Avx512 removes the cap.
void set_vector_level_limit(VectorLevel limit);

// The first n bits set (none for n <= 0): the mask of a kernel's partial vector.
inline uint64_t first_bits(ptrdiff_t n) {
    if (n <= 0)
        return 0;
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

} // namespace orvsdi
