// A rectangle's frame in two colours: top and left edges in one, bottom and right in the other.
#pragma once

#include <afxwin.h>

namespace ql {

void Draw3dRect(CDC& dc, const CRect& rect, COLORREF topLeft, COLORREF bottomRight);

} // namespace ql
