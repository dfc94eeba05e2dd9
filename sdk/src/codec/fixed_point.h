// Integer conversions of the converter arithmetic, defined for every input.
#pragma once

#include <bit>
#include <cstdint>

namespace orvsdi {

// Float to int by truncation toward zero; NaN and values outside the int range give INT32_MIN,
// as the processor's truncating conversion does, so the scalar and vector paths agree.
inline int32_t truncate_to_int(float f) {
    if (!(f > -2147483904.0f && f < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

// 32-bit two's-complement sums, wrapping instead of overflowing.
inline int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Floats compared by their bits: NaNs with the same bits are the same value, 0 and -0 are not.
inline bool same_bits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace orvsdi
