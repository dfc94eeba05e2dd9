/*
 * Converts between cell indices and pixels along one axis by adding up cell sizes from the start
 * of the fixed or scrolled group, so the cost of a lookup grows with the index.
 */
#include "grid_axis.h"

namespace velm::mfc {

long long GridAxis::offset(int i) const {
    long long at = 0;
    for (int k = i < fixed() ? 0 : fixed(); k < i; ++k)
        at += size(k);
    return at;
}

int GridAxis::scrolled_at(long long offset) const {
    if (offset < 0)
        return -1;
    long long end = 0;
    for (int k = fixed(); k < count(); ++k) {
        end += size(k);
        if (offset < end)
            return k;
    }
    return -1;
}

int GridAxis::fixed_at(int at) const {
    int end = 0;
    for (int k = 0; k < fixed() && k < count(); ++k) {
        end += size(k);
        // A cell of size 0 spans no coordinate and so is never the answer.
        if (at >= end - size(k) && at < end)
            return k;
    }
    return -1;
}

long long GridAxis::start(int i) const {
    if (i < fixed())
        return offset(i);
    // With 20 pixels of fixed cells, an offset of 40 and a scroll position of 30, the cell starts
    // at 20 + 40 - 30 = 30.
    return (rows_ ? grid_.GetFixedRowHeight() : grid_.GetFixedColumnWidth()) + offset(i) - scroll();
}

} // namespace velm::mfc
