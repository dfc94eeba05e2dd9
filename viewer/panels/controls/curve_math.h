// The curve editor's arithmetic: gamma tables, pixel points to level pairs and back, and a table
// of N levels read from level pairs.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace ql {

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// A level pair (input, output).
struct LevelPair {
    int x = 0;
    int y = 0;
    bool operator==(const LevelPair&) const = default;
};

// Points keyed by pixel x, at most one per x.
using PointMap = std::map<int, PixelPoint>;

// table[i] = trunc(i^g (N - 1)^(1 - g) + 0.5), i = 0 .. N - 1.
std::vector<uint16_t> GammaTable(int levels, double gamma);

// The level pair of a pixel point in a W x H area.
LevelPair PixelToLevel(const PixelPoint& point, int width, int height, int levels);

// The pixel point of input i with output v.
PixelPoint LevelToPixel(int i, uint32_t value, int width, int height, int levels);

// A table of N levels from pairs in input order: exactly the pairs when they are 0 .. N - 1, else
// interpolated between neighbours, 0 outside them.
std::vector<uint32_t> TableFromPairs(const std::vector<LevelPair>& pairs, int levels);

} // namespace ql
