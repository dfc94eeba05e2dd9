/*
 * Composes a line of text by copying glyph masks side by side into one buffer. The letter table
 * must be rendered first, since an unrendered letter has no width and adds nothing.
 */
#include "stamps/overlay.h"

#include "stamps/letter.h"

#include <algorithm>
#include <cstring>

bool COverlay::SetText(const WCHAR* text, int nByteWidth) {
    // At most 259 characters are kept, which leaves room for the terminator.
    const size_t length = std::min(wcslen(text), size_t(MAX_PATH - 1));
    if (nByteWidth == m_nByteWidth && length == wcslen(m_szText) &&
        std::equal(text, text + length, m_szText))
        return false;
    m_nByteWidth = nByteWidth;
    std::copy_n(text, length, m_szText);
    m_szText[length] = 0;

    m_nWidth = 0;
    m_nHeight = 0;
    for (size_t i = 0; i < length; ++i) {
        const CLetter& letter = Letter(nByteWidth, text[i]);
        m_nWidth += letter.m_nWidth;
        m_nHeight = std::max(m_nHeight, letter.m_nHeight);
    }
    m_nRowBytes = nByteWidth * m_nWidth;
    m_Bits.assign(size_t(m_nHeight) * m_nRowBytes, 0);

    int x = 0; // bytes
    for (size_t i = 0; i < length; ++i) {
        const CLetter& letter = Letter(nByteWidth, text[i]);
        const int top = m_nHeight - letter.m_nHeight;
        const size_t bytes = size_t(letter.m_nWidth) * nByteWidth;
        for (int row = 0; row < letter.m_nHeight; ++row)
            memcpy(&m_Bits[size_t(top + row) * m_nRowBytes + x],
                   &letter.m_Mask[size_t(row) * letter.m_nRowBytes], bytes);
        x += int(bytes);
    }
    return true;
}
