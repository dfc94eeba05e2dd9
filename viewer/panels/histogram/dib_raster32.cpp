/*
 * Makes a zeroed DIB section, selects it into the caller's memory context and undoes both on
 * destruction, so the context must outlive the object.
 */
#include "panels/histogram/dib_raster32.h"

#include <algorithm>
#include <cstring>

CDIBRaster32::~CDIBRaster32() {
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    if (m_hOldBitmap)
        SelectObject(m_hDC, m_hOldBitmap);
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
}

bool CDIBRaster32::Create(HDC hDC, int nWidth, int nHeight) {
    // One bitmap per object: a second call would lose the first handle.
    if (m_hBitmap)
        return false;
    m_nWidth = std::max(nWidth, 1);
    m_nHeight = std::max(nHeight, 1);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = m_nWidth;
    header.biHeight = m_nHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    std::memcpy(m_Header.data(), &header, sizeof(header));
    void* pBits = nullptr;
    m_hBitmap = CreateDIBSection(hDC, reinterpret_cast<const BITMAPINFO*>(m_Header.data()),
                                 DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (!m_hBitmap)
        return false;
    std::memset(pBits, 0, size_t(m_nWidth) * size_t(m_nHeight) * 4);
    m_hDC = hDC;
    m_hOldBitmap = SelectObject(hDC, m_hBitmap);
    return true;
}
