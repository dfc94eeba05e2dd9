/*
 * Chooses the vector level as the lower of what the processor supports, detected once, and an
 * adjustable limit.
 */
#include "vector_level.h"

#include <algorithm>
#include <atomic>

namespace orvsdi {

namespace {

std::atomic<VectorLevel> g_limit{VectorLevel::Avx512};

VectorLevel supported() {
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        return VectorLevel::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return VectorLevel::Avx2;
    return VectorLevel::Scalar;
}

} // namespace

VectorLevel vector_level() {
    static const VectorLevel best = supported();
    // Relies on the enumerators rising with capability: an Avx512 processor under an Avx2 limit
    // gives Avx2.
    return std::min(best, g_limit.load(std::memory_order_relaxed));
}

void set_vector_level_limit(VectorLevel limit) {
    g_limit.store(limit, std::memory_order_relaxed);
}

} // namespace orvsdi
