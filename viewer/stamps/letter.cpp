/*
 * Draws characters with GDI into a small bitmap and turns each into a byte mask that can later be
 * copied straight into picture rows. RenderLetters fills the whole table through CLetter::Render,
 * which measures, draws, reads the pixels back and widens them to the byte width. ResetLetters
 * empties the table, so that the next RenderLetters draws everything again.
 */
#include "stamps/letter.h"

#include <algorithm>

std::array<CLetter, kMaxByteWidth * 256> g_Letters;

namespace {

// The stamp font: 9 pixels high, unantialiased, face "A".
HFONT CreateStampFont() {
    LOGFONTW lf{};
    lf.lfHeight = -9;
    lf.lfCharSet = 1; // the default character set
    lf.lfQuality = NONANTIALIASED_QUALITY;
    lf.lfFaceName[0] = u'A';
    return CreateFontIndirectW(&lf);
}

// The 32-bit top-down pixels of a kLetterCell square bitmap.
std::vector<DWORD> CellPixels(HDC hdc, HBITMAP hBitmap) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kLetterCell;
    info.bmiHeader.biHeight = -kLetterCell;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Starting from white means that a failed read-back gives an all-background mask.
    std::vector<DWORD> pixels(kLetterCell * kLetterCell, 0xFFFFFFFF);
    GetDIBits(hdc, hBitmap, 0, kLetterCell, pixels.data(), &info, DIB_RGB_COLORS);
    return pixels;
}

} // namespace

bool CLetter::Render(WCHAR c, int nByteWidth) {
    m_Char = c;
    // Each table entry serves one character, so the byte width alone tells whether its mask
    // exists.
    if (nByteWidth == m_nByteWidth)
        return false;
    m_nByteWidth = nByteWidth;

    HFONT hFont = CreateStampFont();
    HDC hdc = CreateCompatibleDC(nullptr); // compatible with the screen
    HBITMAP hBitmap = CreateCompatibleBitmap(hdc, kLetterCell, kLetterCell);
    HGDIOBJ hOldBitmap = SelectObject(hdc, hBitmap);
    HGDIOBJ hOldFont = SelectObject(hdc, hFont);

    RECT cell{0, 0, kLetterCell, kLetterCell};
    HBRUSH hWhite = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(hdc, &cell, hWhite);
    DeleteObject(hWhite);
    RECT measured = cell;
    DrawTextW(hdc, &c, 1, &measured, DT_SINGLELINE | DT_CALCRECT);
    // A mask row holds kLetterCell pixels, so no glyph may claim more.
    m_nWidth = std::clamp(int(measured.right - measured.left), 0, kLetterCell);
    m_nHeight = std::clamp(int(measured.bottom - measured.top), 0, kLetterCell);
    m_nRowBytes = kLetterCell * nByteWidth;
    DrawTextW(hdc, &c, 1, &cell, DT_SINGLELINE);

    // GetDIBits needs the bitmap out of any device context, and the font must be deselected before
    // it is deleted.
    SelectObject(hdc, hOldFont);
    SelectObject(hdc, hOldBitmap);
    const std::vector<DWORD> pixels = CellPixels(hdc, hBitmap);
    m_Mask.assign(size_t(kLetterCell) * m_nRowBytes, 0);
    // Each pixel becomes nByteWidth equal bytes: at 3 bytes, pixel 21 (row 1, column 1) fills
    // bytes 63 to 65 of the mask.
    for (int i = 0; i < kLetterCell * kLetterCell; ++i) {
        if (pixels[i] & 0xFF)
            std::fill_n(m_Mask.begin() + i * nByteWidth, nByteWidth, BYTE(0xFF));
    }

    DeleteObject(hBitmap);
    DeleteDC(hdc);
    DeleteObject(hFont);
    return true;
}

void RenderLetters() {
    for (int w = 1; w <= kMaxByteWidth; ++w) {
        for (int c = 0; c < 256; ++c)
            Letter(w, WCHAR(c)).Render(WCHAR(c), w);
    }
}

void ResetLetters() {
    g_Letters.fill(CLetter{});
}
