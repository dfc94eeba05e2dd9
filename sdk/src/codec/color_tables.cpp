/*
 * Computes the per-sample terms of the colour conversion and keeps the latest set for reuse. A
 * request first compares the current set's depth and source values with its own, and on a mismatch
 * builds a new set and publishes it. The lock covers just the pointer, not the build, so
 * simultaneous requests may each build a set; each still gets one that matches its own values.
 */
#include "color_tables.h"
#include "fixed_point.h"

#include <mutex>
#include <new>

namespace orvsdi {

namespace {

// A plain mutex rather than std::atomic<std::shared_ptr>: libstdc++ 12 releases that one's
// internal lock after a load without release order, a race the thread sanitizer reports.
std::mutex g_current_lock;
// Replacing this pointer does not disturb decodes under way, as they hold references of their own.
std::shared_ptr<const ColorTables> g_current;

std::shared_ptr<const ColorTables> current_tables() {
    std::lock_guard guard(g_current_lock);
    return g_current;
}

void set_current_tables(std::shared_ptr<const ColorTables> tables) {
    std::lock_guard guard(g_current_lock);
    g_current = std::move(tables);
}

// The clip limits are left out because no table entry depends on them; callers must take the
// limits from their own converter, not from built_from.
bool same_table_values(const ORVSDI_CSC& a, const ORVSDI_CSC& b) {
    return a.YOff == b.YOff && a.CrOff == b.CrOff && a.CbOff == b.CbOff && same_bits(a.Y1, b.Y1) &&
           same_bits(a.R1, b.R1) && same_bits(a.G1, b.G1) && same_bits(a.G2, b.G2) &&
           same_bits(a.B1, b.B1) && a.RedOffset == b.RedOffset && a.GreenOffset == b.GreenOffset &&
           a.BlueOffset == b.BlueOffset && same_bits(a.RedGain, b.RedGain) &&
           same_bits(a.GreenGain, b.GreenGain) && same_bits(a.BlueGain, b.BlueGain);
}

} // namespace

ScaledOffsets scaled_offsets(const ORVSDI_CSC& csc, int depth) {
    if (depth == 10)
        return {csc.YOff, csc.CrOff, csc.CbOff};
    // Converter offsets are on the 10-bit scale: 64 becomes 16 and 512 becomes 128 for 8-bit
    // samples.
    return {csc.YOff >> 2, csc.CrOff >> 2, csc.CbOff >> 2};
}

std::shared_ptr<const ColorTables> build_color_tables(const ORVSDI_CSC& csc, int depth) {
    std::shared_ptr<ColorTables> t;
    try {
        t = std::make_shared_for_overwrite<ColorTables>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    t->depth = depth;
    t->built_from = csc;
    const ScaledOffsets off = scaled_offsets(csc, depth);
    const int n = depth == 10 ? 1024 : 256;
    for (int i = 0; i < n; ++i) {
        const float y = static_cast<float>(wrap_sub(i, off.y)) * csc.Y1;
        // The channel offset goes into the luma entries alone, so a sum of luma and chroma entries
        // counts it once.
        t->y_r[i] = wrap_add(csc.RedOffset, truncate_to_int(csc.RedGain * y));
        t->y_g[i] = wrap_add(csc.GreenOffset, truncate_to_int(csc.GreenGain * y));
        t->y_b[i] = wrap_add(csc.BlueOffset, truncate_to_int(csc.BlueGain * y));
        const float cr = static_cast<float>(wrap_sub(i, off.cr));
        const float cb = static_cast<float>(wrap_sub(i, off.cb));
        t->cr_r[i] = truncate_to_int((csc.R1 * cr) * csc.RedGain);
        t->cr_g[i] = truncate_to_int((csc.G1 * cr) * csc.GreenGain);
        t->cb_g[i] = truncate_to_int((csc.G2 * cb) * csc.GreenGain);
        t->cb_b[i] = truncate_to_int((csc.B1 * cb) * csc.BlueGain);
    }
    return t;
}

std::shared_ptr<const ColorTables> acquire_color_tables(const ORVSDI_CSC& csc, int depth) {
    std::shared_ptr<const ColorTables> current = current_tables();
    if (current && current->depth == depth && same_table_values(current->built_from, csc))
        return current;
    std::shared_ptr<const ColorTables> fresh = build_color_tables(csc, depth);
    // When memory runs out, the previous set stays current.
    if (fresh)
        set_current_tables(fresh);
    return fresh;
}

void reset_color_tables() {
    set_current_tables(nullptr);
}

} // namespace orvsdi
