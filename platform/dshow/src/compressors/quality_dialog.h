// The configuration dialog of the compressors that have no settings page: their quality, shown
// from 0 to 100.
#pragma once

#include <windows.h>

namespace velm::dshow {

// Runs the modal dialog owned by parent with *quality (0 to 1); OK stores the new value there.
// S_OK after OK, S_FALSE after Cancel, E_FAIL when the dialog cannot be shown (no GUI thread).
HRESULT show_quality_dialog(HWND parent, double* quality);

} // namespace velm::dshow
