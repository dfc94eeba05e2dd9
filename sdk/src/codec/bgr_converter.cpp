/*
 * Converts lines of YCbCr samples, two pixels sharing one Cb and one Cr, to three bytes per pixel.
 * make_bgr_converter prepares the tables and parameters once; convert_line then runs the widest
 * available kernel and lets narrower ones finish the remaining pairs. Channel order and lookup
 * table are applied to the finished line, in that order.
 */
#include "bgr_converter.h"
#include "channel_swap.h"
#include "fixed_point.h"

#include <algorithm>

namespace orvsdi {

namespace {

// The lower bound is applied last: with bounds 16 and 235, 300 gives 235 and -5 gives 16.
inline uint8_t clip(int32_t v, uint8_t lo, uint8_t hi) {
    return static_cast<uint8_t>(std::max<int32_t>(lo, std::min<int32_t>(v, hi)));
}

// Four samples (Y, Cb, Y, Cr) become six bytes, blue first. It reads the colour tables, so it may
// only run when make_bgr_converter acquired them.
template <class Sample>
void convert_pairs_scalar(const BgrConverter& c, const Sample* s, int first, int pairs,
                          uint8_t* out) {
    const ColorTables& t = *c.tables;
    const ORVSDI_CSC& k = c.csc;
    // Plain pointers: unoptimised builds call a function for every std::array index.
    const int32_t *y_r = t.y_r.data(), *y_g = t.y_g.data(), *y_b = t.y_b.data();
    const int32_t *cr_r = t.cr_r.data(), *cr_g = t.cr_g.data();
    const int32_t *cb_g = t.cb_g.data(), *cb_b = t.cb_b.data();
    for (int p = first; p < pairs; ++p) {
        const Sample* q = s + 4 * static_cast<size_t>(p);
        const unsigned cb = q[1], cr = q[3];
        const int32_t r_c = cr_r[cr];
        const int32_t g_c = wrap_add(cb_g[cb], cr_g[cr]);
        const int32_t b_c = cb_b[cb];
        uint8_t* o = out + 6 * static_cast<size_t>(p);
        for (const unsigned y : {unsigned(q[0]), unsigned(q[2])}) {
            o[0] = clip(wrap_add(y_b[y], b_c) >> c.shift, k.BMin, k.BMax);
            o[1] = clip(wrap_sub(y_g[y], g_c) >> c.shift, k.GMin, k.GMax);
            o[2] = clip(wrap_add(y_r[y], r_c) >> c.shift, k.RMin, k.RMax);
            o += 3;
        }
    }
}

// Runs after any channel swap, so red_first decides which end of the pixel is blue.
void apply_lut(const ORVSDI_LUT& lut, int pixels, bool red_first, uint8_t* out) {
    uint8_t* const blue = out + (red_first ? 2 : 0);
    uint8_t* const red = out + (red_first ? 0 : 2);
    for (size_t o = 0; o < 3 * static_cast<size_t>(pixels); o += 3) {
        blue[o] = lut.Entries[blue[o]].Output_B;
        out[o + 1] = lut.Entries[out[o + 1]].Output_G;
        red[o] = lut.Entries[red[o]].Output_R;
    }
}

template <class Sample>
void convert_line_impl(const BgrConverter& c, const Sample* samples, int width, uint8_t* out) {
    // An odd width loses its last pixel: width 5 gives 2 pairs, so 4 pixels are written.
    const int pairs = width / 2;
    int ordered = 0; // pairs already in the converter's order
    if (c.level >= VectorLevel::Avx512)
        ordered = convert_pairs_avx512(c, samples, ordered, pairs, out);
    int done = ordered;
    if (c.level >= VectorLevel::Avx2)
        done = convert_pairs_avx2(c, samples, done, pairs, out);
    if (done < pairs)
        convert_pairs_scalar(c, samples, done, pairs, out);
    // The AVX2 and scalar steps write blue first, so the swap starts at ordered, not at done. With
    // 10 pairs and no AVX-512 it covers 20 pixels from the start of the line.
    if (c.red_first && ordered < pairs)
        swap_red_blue(out + 6 * static_cast<size_t>(ordered), 2 * int64_t{pairs - ordered});
    if (c.lut)
        apply_lut(*c.lut, 2 * pairs, c.red_first, out);
}

} // namespace

// Returns false when the tables cannot be acquired; by then only level and tables are written. It
// leaves red_first as it finds it.
bool make_bgr_converter(const ORVSDI_CSC& csc, const ORVSDI_LUT* lut, int depth,
                        BgrConverter& out) {
    out.level = vector_level();
    // The AVX-512 kernel converts every pair from the converter values alone.
    if (out.level < VectorLevel::Avx512) {
        out.tables = acquire_color_tables(csc, depth);
        if (!out.tables)
            return false;
    }
    out.csc = csc;
    out.offsets = scaled_offsets(csc, depth);
    // At depth 10 a sum of 940 shifts down to 235; at other depths sums are not shifted.
    out.shift = depth == 10 ? 2 : 0;
    // Only the pointer is kept, so the table must outlive the converter.
    out.lut = lut;
    return true;
}

void convert_line(const BgrConverter& c, const uint16_t* samples, int width, uint8_t* out) {
    convert_line_impl(c, samples, width, out);
}

void convert_line(const BgrConverter& c, const uint8_t* samples, int width, uint8_t* out) {
    convert_line_impl(c, samples, width, out);
}

} // namespace orvsdi
