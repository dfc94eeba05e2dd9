/*
 * Fills four one-pixel strips to make a frame, leaving the inside untouched.
 */
#include "draw_3d.h"

namespace ql {

void Draw3dRect(CDC& dc, const CRect& rect, COLORREF topLeft, COLORREF bottomRight) {
    int width = rect.Width(), height = rect.Height();
    if (width <= 0 || height <= 0)
        return;
    // One pixel short, so the top-right and bottom-left corners take the bottomRight colour.
    dc.FillSolidRect(rect.left, rect.top, width - 1, 1, topLeft);
    dc.FillSolidRect(rect.left, rect.top, 1, height - 1, topLeft);
    dc.FillSolidRect(rect.right - 1, rect.top, 1, height, bottomRight);
    dc.FillSolidRect(rect.left, rect.bottom - 1, width, 1, bottomRight);
}

} // namespace ql
