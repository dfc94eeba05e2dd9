// The file names of a capture: the extension of a mode and image format, and the next name of a
// file or folder once a capture has written under it.
#pragma once

#include "capture_mode_options.h"

// ".jpg", ".bmp", ".tif" or ".raw" by image type for the single-frame and series modes (their
// dialogs 122 and 124 too), ".avi" for AVI (1008, dialog 123); "" for anything else.
LPCWSTR FileExtension(DWORD mode, DWORD imageType);

// Replaces the extension of name (the part from its last "." after the last "\" and "/") with
// ext; the result is cut to cch - 1 characters.
void ReplaceFileExtension(WCHAR* name, size_t cch, LPCWSTR ext);

// The record's FileName with the extension of the mode and image type.
void SetFileExtension(CaptureModeOptions& record, DWORD mode, DWORD imageType);

// The number at the end of the FileName's stem incremented, keeping its width: clip.avi gives
// clip1.avi, run09.bmp run10.bmp, run99.bmp run100.bmp, C:\shots C:\shots1.
void NextFileName(CaptureModeOptions& record);
