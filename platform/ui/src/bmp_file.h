// Bitmap files and bitmaps made from pictures, for LoadImageW.
#pragma once

#include "windows.h"

#include <QImage>

#include <cstdint>

namespace velm::ui {

// The largest bitmap file read (256 MiB): far beyond any overlay or still, and a bound on what a
// hostile path (a device, a huge file) can cost.
constexpr uint64_t kMaxBitmapFileBytes = uint64_t(1) << 28;

// The picture of the .bmp file at `path` (Windows paths map as file names do): 24- and 32-bit
// files through the checked DIB path, other kinds through Qt's reader. Only the bytes its headers
// account for are read. Null when the file is missing (ERROR_FILE_NOT_FOUND), larger than
// kMaxBitmapFileBytes (ERROR_NOT_ENOUGH_MEMORY), or not a regular file or not a bitmap
// (ERROR_INVALID_DATA).
QImage read_bmp_file(LPCWSTR path);

// A 32-bit XRGB bitmap of the picture; a bottom-up DIB section when `dib_section`. Null for a
// null picture.
HBITMAP bitmap_from_image(const QImage& image, bool dib_section);

} // namespace velm::ui
