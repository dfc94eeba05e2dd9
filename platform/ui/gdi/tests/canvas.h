// Test helpers: a memory DC on a DIB section whose pixels a test reads, and a test picture.
#pragma once

#include <wingdi.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace velm_gdi_test {

inline BITMAPINFO header(LONG width, LONG height, WORD bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bits;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A memory DC drawing on a top-down XRGB DIB section whose pixels the test reads.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int width, height;
    bool bottom_up;

    Canvas(int w, int h, bool bottom_up = false) : width(w), height(h), bottom_up(bottom_up) {
        BITMAPINFO info = header(w, bottom_up ? h : -h, 32);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits),
                                  nullptr, 0);
        std::memset(bits, 0x11, size_t(w) * h * 4);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The pixel (x, y), top line first, whatever the row order in memory.
    uint32_t at(int x, int y) const {
        return bits[size_t(bottom_up ? height - 1 - y : y) * width + x] & 0xFFFFFF;
    }
};

// The test picture's pixel (x, y), top line first.
inline uint32_t picture(int x, int y) {
    return uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 13) & 0xFF) << 8 |
           uint32_t((x + y) & 0xFF);
}

// A DIB of the picture in the given row order, B G R (X) per pixel, lines padded to 4 bytes.
inline std::vector<uint8_t> dib_of_picture(int w, int h, int bits, bool bottom_up) {
    const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
    std::vector<uint8_t> dib(stride * h, 0xEE);
    for (int y = 0; y < h; ++y) {
        uint8_t* line = dib.data() + stride * size_t(bottom_up ? h - 1 - y : y);
        for (int x = 0; x < w; ++x) {
            uint32_t p = picture(x, y);
            uint8_t* px = line + size_t(x) * (bits / 8);
            px[0] = uint8_t(p), px[1] = uint8_t(p >> 8), px[2] = uint8_t(p >> 16);
        }
    }
    return dib;
}

} // namespace velm_gdi_test
