// Conversion of YCrCb 4:2:2 lines (Y0, Cb, Y1, Cr) to BGR bytes with the colour tables, the clip
// limits and an optional lookup table.
#pragma once

#include "ORVSDI.h"
#include "color_tables.h"
#include "vector_level.h"

#include <cstdint>
#include <memory>

namespace orvsdi {

struct BgrConverter {
    std::shared_ptr<const ColorTables> tables; // for the scalar pairs; none at AVX-512
    ORVSDI_CSC csc{}; // clip limits, and the values the vector path computes the tables from
    ScaledOffsets offsets{};
    int shift = 0; // right shift of the table sums: 2 for 10-bit samples, 0 for 8-bit
    const ORVSDI_LUT* lut = nullptr;
    VectorLevel level = VectorLevel::Scalar;
    bool red_first = false; // pixels R, G, B instead of B, G, R
};

// Prepares a conversion for samples of the given depth (8 or 10); false when the tables cannot
// be had for lack of memory.
bool make_bgr_converter(const ORVSDI_CSC& csc, const ORVSDI_LUT* lut, int depth, BgrConverter& out);

// Converts width / 2 pixel pairs of one line; an odd last pixel is not written.
void convert_line(const BgrConverter& c, const uint16_t* samples, int width, uint8_t* out);
void convert_line(const BgrConverter& c, const uint8_t* samples, int width, uint8_t* out);

// The vector kernels (bgr_converter_avx2.cpp, bgr_converter_avx512.cpp) convert the pairs from
// pair `first` on, without the lookup table, and return the pair where they stopped: AVX2 whole
// groups of 4 pairs in B, G, R order, AVX-512 every pair in the converter's order.
int convert_pairs_avx2(const BgrConverter& c, const uint16_t* samples, int first, int pairs,
                       uint8_t* out);
int convert_pairs_avx2(const BgrConverter& c, const uint8_t* samples, int first, int pairs,
                       uint8_t* out);
int convert_pairs_avx512(const BgrConverter& c, const uint16_t* samples, int first, int pairs,
                         uint8_t* out);
int convert_pairs_avx512(const BgrConverter& c, const uint8_t* samples, int first, int pairs,
                         uint8_t* out);

} // namespace orvsdi
