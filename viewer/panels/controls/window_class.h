// Registers a window class of the curve editor unless it exists: double-clicks, the default
// procedure, the arrow cursor and the window colour as background. A failed registration raises
// the framework's resource exception.
#pragma once

#include <afxwin.h>

namespace ql {

void EnsureWindowClass(LPCTSTR lpszClassName);

} // namespace ql
