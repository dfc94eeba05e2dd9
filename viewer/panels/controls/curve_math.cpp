/*
 * Converts between table levels and window pixels, and builds full tables from a gamma value or
 * from sparse pairs. A drawn curve goes through PixelToLevel and then TableFromPairs, which fills
 * the gaps; a loaded table goes the other way through LevelToPixel. Pixel y is flipped in both
 * directions.
 */
#include "curve_math.h"

#include <algorithm>
#include <cmath>

namespace ql {

std::vector<uint16_t> GammaTable(int levels, double gamma) {
    std::vector<uint16_t> table(size_t(std::max(levels, 0)));
    // The scale keeps the last entry at N - 1 for any gamma. With N = 256 and gamma 2, entry 128
    // is 16384 / 255 + 0.5 = 64.75, stored as 64.
    double scale = std::pow(double(levels - 1), 1.0 - gamma);
    for (int i = 0; i < levels; ++i)
        table[size_t(i)] = uint16_t(std::pow(double(i), gamma) * scale + 0.5);
    return table;
}

// Width and height must not be zero. Results are truncated: x = 100 of 200 with 256 levels gives
// 127.5, so 127.
LevelPair PixelToLevel(const PixelPoint& point, int width, int height, int levels) {
    long long top = levels - 1;
    return LevelPair{int(double(top * point.x) / width),
                     int(double((long long)(height - point.y) * top) / height)};
}

// This scales by N, whereas PixelToLevel scales by N - 1, so the two are not exact inverses: level
// 128 goes to pixel 100 of 200, which reads back as 127.
PixelPoint LevelToPixel(int i, uint32_t value, int width, int height, int levels) {
    long long n = levels;
    return PixelPoint{int((long long)i * width / n), int((n - (long long)value) * height / n)};
}

namespace {

bool IsExactTable(const std::vector<LevelPair>& pairs, int levels) {
    if (pairs.size() != size_t(levels))
        return false;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].x != int(i))
            return false;
    return true;
}

} // namespace

std::vector<uint32_t> TableFromPairs(const std::vector<LevelPair>& pairs, int levels) {
    std::vector<uint32_t> table(size_t(std::max(levels, 0)), 0);
    if (IsExactTable(pairs, levels)) {
        for (const LevelPair& pair : pairs)
            table[size_t(pair.x)] = uint32_t(pair.y);
        return table;
    }
    for (int i = 0; i < levels; ++i) {
        // The first pair at or after i; pairs are in input order.
        auto next = std::lower_bound(pairs.begin(), pairs.end(), i,
                                     [](const LevelPair& p, int x) { return p.x < x; });
        // Among pairs with the same input the first one counts, as lower_bound stops there.
        if (next != pairs.end() && next->x == i) {
            table[size_t(i)] = uint32_t(next->y);
        } else if (next != pairs.end() && next != pairs.begin()) {
            const LevelPair& a = *(next - 1);
            const LevelPair& b = *next;
            long long rise = (long long)(b.y - a.y) * (i - a.x);
            // Here a.x < i < b.x, so the divisor is never zero. Between (10, 20) and (20, 40), i =
            // 15 gives 100 / 10 + 20 + 0.5 = 30.5, stored as 30.
            table[size_t(i)] = uint32_t((long long)(double(rise) / (b.x - a.x) + a.y + 0.5));
        }
    }
    return table;
}

} // namespace ql
