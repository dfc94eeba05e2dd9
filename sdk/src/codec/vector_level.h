// The widest vector instructions the decoder's kernels may use on this processor.
#pragma once

namespace orvsdi {

enum class VectorLevel { Scalar = 0, Avx2 = 1, Avx512 = 2 };

// The best level the processor supports, capped by the limit below.
VectorLevel vector_level();

// Caps the level (tests run every kernel against the reference); Avx512 removes the cap.
void set_vector_level_limit(VectorLevel limit);

} // namespace orvsdi
