// MulDiv: a 64-bit product divided with rounding to nearest, halves away from zero.
#include "winbase.h"

#include <cstdint>

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0)
        return -1;
    int64_t product = int64_t(nNumber) * nNumerator;
    int64_t divisor = nDenominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // The product is below 2^62 and half the divisor below 2^30: no overflow here.
    int64_t half = divisor / 2;
    int64_t quotient = (product >= 0 ? product + half : product - half) / divisor;
    if (quotient > INT32_MAX || quotient < -INT32_MAX)
        return -1;
    return int(quotient);
}
