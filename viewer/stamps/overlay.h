// COverlay: one stamp line composed from the glyph masks for frames of a given byte width.
#pragma once

#include <windows.h>

#include <vector>

class COverlay {
public:
    // False when text and byte width are unchanged (the composed line is reused).
    bool SetText(const WCHAR* text, int nByteWidth);

    WCHAR m_szText[MAX_PATH] = {};
    int m_nByteWidth = 0;
    int m_nWidth = 0;  // pixels, the sum of the glyph widths
    int m_nHeight = 0; // pixels, the tallest glyph
    int m_nRowBytes = 0;
    std::vector<BYTE> m_Bits; // m_nHeight rows of m_nRowBytes
};
