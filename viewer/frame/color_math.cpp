/*
 * Plain arithmetic on its arguments, without window or card: values out of range stop at the limit
 * instead of wrapping.
 */
#include "frame/color_math.h"

#include <algorithm>
#include <iterator>

signed char ClampOffset(int nValue) {
    return static_cast<signed char>(std::clamp(nValue, -127, 127));
}

BYTE ClampLimit(UINT nValue) {
    return BYTE(std::min(nValue, 255u));
}

bool WhiteBalanceGains(const double (&means)[3], double (&gains)[3]) {
    if (std::any_of(std::begin(means), std::end(means), [](double mean) { return mean < 1; }))
        return false;
    // Means of 50, 100 and 200 give gains of 4, 2 and 1. The check above keeps zero out of the
    // division.
    const double m = *std::max_element(std::begin(means), std::end(means));
    for (int channel = 0; channel < 3; ++channel)
        gains[channel] = m / means[channel];
    return true;
}
