#include "windows.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroAndReportsOverflowAsMinusOne) {
    struct Row {
        int number, numerator, denominator, result;
    } rows[] = {
        {176400, 10, 4, 441000}, // exact
        {1, 1, 2, 1},            // halves go away from zero
        {-1, 1, 2, -1},
        {1, -1, 2, -1},
        {3, 1, -2, -2},
        {-3, -1, 2, 2},
        {2, 1, 3, 1}, // to nearest
        {1, 1, 3, 0},
        {-2, 1, 3, -1},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the product needs 64 bits
        {INT_MIN, INT_MIN, INT_MIN, -1},      // beyond INT_MAX the other way
        {INT_MAX, 2, 1, -1},                  // overflow
        {INT_MIN, 1, 1, -1},
        {-INT_MAX, 1, 1, -INT_MAX},
        {5, 7, 0, -1}, // divisor 0
        {0, 0, 0, -1},
        {0, 5, -7, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MulDiv(r.number, r.numerator, r.denominator), r.result)
            << r.number << " * " << r.numerator << " / " << r.denominator;
}

} // namespace
