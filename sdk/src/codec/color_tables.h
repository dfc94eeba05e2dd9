// The decoder's colour tables: one immutable set per input depth and converter values. Every
// decode holds the set it started with, so decodes with different converters never mix.
#pragma once

#include "ORVSDI.h"

#include <array>
#include <cstdint>
#include <memory>

namespace orvsdi {

struct ColorTables {
    using Table = std::array<int32_t, 1024>; // 256 entries used for 8-bit input

    int depth = 0; // 8 or 10
    ORVSDI_CSC built_from{};
    // Left uninitialised by make_shared_for_overwrite: the build fills the entries of its depth.
    Table y_r, y_g, y_b;
    Table cr_r, cr_g;
    Table cb_g, cb_b;
};

// Offsets of the converter on the scale of the given depth (shifted right by 2 for 8 bits).
struct ScaledOffsets {
    int32_t y, cr, cb;
};
ScaledOffsets scaled_offsets(const ORVSDI_CSC& csc, int depth);

// Builds a set (no caching); nullptr when memory runs out.
std::shared_ptr<const ColorTables> build_color_tables(const ORVSDI_CSC& csc, int depth);

// The process-wide current set, rebuilt and swapped in when the depth or one of the 14
// converter values differs from the ones it was built from; nullptr when memory runs out.
std::shared_ptr<const ColorTables> acquire_color_tables(const ORVSDI_CSC& csc, int depth);

// Drops the current set (tests).
void reset_color_tables();

} // namespace orvsdi
