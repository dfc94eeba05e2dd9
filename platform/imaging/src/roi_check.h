// Argument checks and row addressing shared by the primitives.
#pragma once

#include "ippdefs.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace velm::imaging {

inline IppStatus check_roi(const void* a, const void* b, IppiSize roi, int step_a, int step_b) {
    if (!a || !b)
        return ippStsNullPtrErr;
    if (roi.width <= 0 || roi.height <= 0)
        return ippStsSizeErr;
    if (step_a <= 0 || step_b <= 0)
        return ippStsStepErr;
    return ippStsNoErr;
}

// Rows are addressed in bytes, so 16-bit rows may start on any byte.
template <class T> auto row_at(T* base, int step, int row) {
    using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
    return reinterpret_cast<Byte*>(base) + static_cast<std::ptrdiff_t>(step) * row;
}

inline Ipp16u load16(const unsigned char* p) {
    Ipp16u v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store16(unsigned char* p, Ipp16u v) {
    std::memcpy(p, &v, sizeof v);
}

} // namespace velm::imaging
