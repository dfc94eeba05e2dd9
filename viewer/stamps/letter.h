// CLetter: one glyph of the stamp font, pre-rendered as a mask for frames of a given byte width,
// so that stamping needs no GDI call. g_Letters holds every character 0-255 for byte widths 1-8.
#pragma once

#include <windows.h>

#include <array>
#include <vector>

// Glyph cells are at most this many pixels wide and high.
constexpr int kLetterCell = 20;
constexpr int kMaxByteWidth = 8;

class CLetter {
public:
    // False when the mask is already rendered for this byte width.
    bool Render(WCHAR c, int nByteWidth);

    WCHAR m_Char = 0;
    int m_nByteWidth = 0; // 0 until rendered
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nRowBytes = 0;
    // kLetterCell rows of m_nRowBytes: 0xFF for background, 0x00 for ink.
    std::vector<BYTE> m_Mask;
};

extern std::array<CLetter, kMaxByteWidth * 256> g_Letters;

inline CLetter& Letter(int nByteWidth, WCHAR c) {
    return g_Letters[(nByteWidth - 1) * 256 + (c < 255 ? c : 255)];
}

// Renders every character for every byte width (the main window does this once).
void RenderLetters();
// Back to unrendered entries.
void ResetLetters();
