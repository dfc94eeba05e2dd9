// One axis of a grid (its rows or its columns): the fixed cells first, then the scrolled ones.
// Offsets are 64-bit: a grid may be far larger than a window coordinate.
#pragma once

#include "velm/mfc/grid_ctrl.h"

#include <algorithm>

namespace velm::mfc {

class GridAxis {
public:
    GridAxis(const CGridCtrl& grid, bool rows) : grid_(grid), rows_(rows) {}

    int count() const { return rows_ ? grid_.GetRowCount() : grid_.GetColumnCount(); }
    int fixed() const { return rows_ ? grid_.GetFixedRowCount() : grid_.GetFixedColumnCount(); }
    int size(int i) const { return rows_ ? grid_.GetRowHeight(i) : grid_.GetColumnWidth(i); }
    int bar() const { return rows_ ? SB_VERT : SB_HORZ; }
    // The scroll position: pixels of the scrolled cells out of view before the window.
    int scroll() const { return grid_.GetScrollPos32(bar()); }

    // Where cell i starts: fixed cells from the window's edge, scrolled ones from the first
    // scrolled cell.
    long long offset(int i) const;
    // The scrolled cell holding `offset`, or -1 beyond the last one.
    int scrolled_at(long long offset) const;
    // The fixed cell holding window coordinate `at`, or -1.
    int fixed_at(int at) const;
    // The window coordinate where cell i starts.
    long long start(int i) const;

private:
    const CGridCtrl& grid_;
    bool rows_;
};

// Windows coordinates are 32-bit; far-off cells are drawn at the edge of that range.
inline LONG to_coordinate(long long v) {
    return LONG(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
}

} // namespace velm::mfc
