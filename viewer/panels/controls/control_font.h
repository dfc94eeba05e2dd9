// The font of the curve editor's and numeric entry's children.
#pragma once

#include <afxwin.h>

namespace ql {

BOOL CreateControlFont(CFont& font);

} // namespace ql
