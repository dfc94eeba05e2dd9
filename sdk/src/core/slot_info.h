// The board's PCI slot number and location text, asked directly on an open device handle.
#pragma once

#include <windows.h>

// Result 0 read (or, with a buffer that is too short, 1; the needed length in wide characters,
// terminator included, is written back through length), 255 when the request failed.
BYTE noexp_ORVSDI_GetSlotInfo(HANDLE device, DWORD* slot_number, WCHAR* text, DWORD* length);
