/*
 * Maps a value to its base-10 logarithm and back, so 1000 sits at 3; values must be above 0.
 */
#include "scale_function.h"

#include <cmath>

double QlLog10Scale::ToPosition(double value) const {
    return std::log10(value);
}

double QlLog10Scale::FromPosition(double position) const {
    return std::pow(10.0, position);
}
