// Fuzz target: the DIB header check. The input is a BITMAPINFOHEADER followed by pixels. A
// header the check accepts must describe a well-formed 24- or 32-bit DIB of at most 2^31 - 1
// bytes; when the input holds that many bytes, drawing it (with source offsets, scans and sizes
// taken from the header's spare fields) may read only those bytes. A refused header draws
// nothing and reads no pixel.
#include "fuzz_check.h"

#include "dib.h"

#include <wingdi.h>

#include <QGuiApplication>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using velm::fuzz::require;
using velm::ui::gdi::dib_layout;

// Checks the accepted layout against the header, computed here on its own terms.
void check_layout(const BITMAPINFOHEADER& h, const velm::ui::gdi::DibLayout& layout) {
    require(h.biSize >= sizeof(BITMAPINFOHEADER) && h.biPlanes == 1 && h.biCompression == BI_RGB &&
                (h.biBitCount == 24 || h.biBitCount == 32),
            "a header of an unsupported kind was accepted");
    const int64_t lines = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    const int64_t stride = (int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    require(h.biWidth > 0 && lines > 0 && layout.width == h.biWidth && layout.height == lines &&
                layout.bottom_up == (h.biHeight > 0) && int64_t(layout.stride) == stride,
            "the layout does not match the header");
    require(stride * lines <= 0x7FFFFFFF, "a DIB over 2^31 - 1 bytes was accepted");
}

// A 16 x 16 memory DC to draw on.
struct Target {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ~Target() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void draw(const BITMAPINFO& info, const void* bits) {
    static Target target;
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const int x_src = int(h.biXPelsPerMeter), y_src = int(h.biYPelsPerMeter);
    const DWORD size = h.biSizeImage;
    SetDIBitsToDevice(target.dc, -3, 2, size & 0xFFFF, size >> 16, x_src, y_src, h.biClrUsed,
                      h.biClrImportant, bits, &info, DIB_RGB_COLORS);
    // Both ways of shrinking: sampling, and HALFTONE's averages of each target pixel's block.
    SetStretchBltMode(target.dc, size >> 24 & 1 ? HALFTONE : COLORONCOLOR);
    StretchDIBits(target.dc, 0, 0, 16, 16, x_src, y_src, int(size & 0xFF), int(size >> 8 & 0xFF),
                  bits, &info, DIB_RGB_COLORS, SRCCOPY);
    std::vector<uint8_t> out(16 * 16 * 4);
    BITMAPINFO whole = info;
    if (h.biWidth == 16 && (h.biHeight == 16 || h.biHeight == -16)) {
        SetDIBits(target.dc, target.bitmap, h.biClrUsed, h.biClrImportant, bits, &info, 0);
        GetDIBits(target.dc, target.bitmap, h.biClrUsed, h.biClrImportant, out.data(), &whole, 0);
    }
}

} // namespace

// DCs hold a font, which wants a GUI application.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BITMAPINFO info{};
    std::memcpy(&info.bmiHeader, data, std::min(size, sizeof(BITMAPINFOHEADER)));
    const size_t pixels_size =
        size > sizeof(BITMAPINFOHEADER) ? size - sizeof(BITMAPINFOHEADER) : 0;
    const auto layout = dib_layout(&info);
    if (!layout) {
        const uint8_t none = 0;
        require(SetDIBitsToDevice(nullptr, 0, 0, 1, 1, 0, 0, 0, 1, &none, &info, 0) == 0,
                "a refused header was drawn");
        void* bits = nullptr;
        require(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0) == nullptr,
                "a refused header made a DIB section");
        return 0;
    }
    check_layout(info.bmiHeader, *layout);
    if (layout->stride * size_t(layout->height) > pixels_size)
        return 0; // the caller's buffer would be too small: not ours to check
    // The pixels in a buffer of their own size, so that any read past them is caught.
    std::vector<uint8_t> pixels(data + sizeof(BITMAPINFOHEADER), data + size);
    pixels.shrink_to_fit();
    draw(info, pixels.data());
    return 0;
}
