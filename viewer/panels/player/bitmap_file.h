// The layout of a BMP file held in memory, checked before any of it is used.
#pragma once

#include <windows.h>

#include <optional>

// Where the pixel rows start: after the file header, the information header and its colour
// table. Nothing when the file is not a bitmap whose headers, colour table and rows it holds.
std::optional<size_t> BitmapBitsOffset(const BYTE* pFile, ULONGLONG nSize);
