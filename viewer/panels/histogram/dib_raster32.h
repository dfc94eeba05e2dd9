// CDIBRaster32: an off-screen 32-bit bitmap selected into a memory device context for as long as
// the object lives.
#pragma once

#include <afxwin.h>

#include <array>

class CDIBRaster32 {
public:
    CDIBRaster32() = default;
    ~CDIBRaster32();
    CDIBRaster32(const CDIBRaster32&) = delete;
    CDIBRaster32& operator=(const CDIBRaster32&) = delete;

    // A black bottom-up bitmap of the size, selected into hDC; false when it cannot be made.
    bool Create(HDC hDC, int nWidth, int nHeight);
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // The header with room for 256 colour entries.
    alignas(BITMAPINFOHEADER)
        std::array<BYTE, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)> m_Header{};
};
