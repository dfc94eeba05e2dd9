/*
 * Does the arithmetic for the axes, kept in range by 64-bit intermediate values and by fallbacks
 * for zero, negative or non-finite input.
 */
#include "panels/histogram/graph_scale.h"

#include <climits>
#include <cmath>

int LogCount(int nCount) {
    if (nCount <= 0)
        return nCount;
    int e = 0;
    long long power = 1;
    while (power * 10 <= nCount) {
        power *= 10;
        ++e;
    }
    // 250 lies in the decade of 100: 10 * 250 / 100 + 100 * 2 = 225.
    return int(10LL * nCount / power) + 100 * e;
}

int PowerOfTen(int e) {
    long long power = 1;
    for (int i = 0; i < e && power <= INT_MAX; ++i)
        power *= 10;
    return power > INT_MAX ? INT_MAX : int(power);
}

int RoundUpAxisTop(int nMax, int nMin) {
    if (nMax < 1)
        return 0;
    const long long span = (long long)nMax - nMin;
    // A maximum of 600 over 0 takes step 100 and gives 700; 1050 takes step 500 and gives 1500.
    const int step = span >= 10001 ? 10000 : span >= 1001 ? 500 : span >= 101 ? 100 : 20;
    const long long top = ((long long)nMax / step + 1) * step;
    return top > INT_MAX ? INT_MAX : int(top);
}

double TickStep(double dScale, double dFirst, double dFurther, double dLimit) {
    // The negated test also catches NaN.
    if (!(dScale > 0) || !std::isfinite(dScale))
        return dLimit;
    // Ends because t grows tenfold each round until it reaches dLimit.
    for (int k = -3;; ++k) {
        // Powers of ten from pow, exact from 1 up, so that labels of whole steps stay whole.
        const double t = std::pow(10.0, k);
        if (t >= dLimit)
            return t;
        if (t / dScale > dFirst)
            return t;
        if (2 * t / dScale > dFurther)
            return 2 * t;
        if (5 * t / dScale > dFurther)
            return 5 * t;
    }
}

double FiniteRatio(double a, double b) {
    if (b == 0)
        return 0;
    const double ratio = a / b;
    return std::isfinite(ratio) ? ratio : 0;
}
