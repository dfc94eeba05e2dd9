// A bitmap's pixels as DIB rows and back. Scans count in the header's row order, so scan s of a
// bottom-up DIB is the picture's line height - 1 - s.
#include "dib.h"
#include "objects.h"

#include <algorithm>
#include <cstring>

using namespace velm::ui::gdi;

namespace {

int refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// The bitmap's picture line (top first) in its image, which a bottom-up section keeps last
// line first.
uint32_t* image_line(Bitmap& bitmap, int line) {
    const int y = bitmap.bottom_up ? bitmap.image.height() - 1 - line : line;
    return reinterpret_cast<uint32_t*>(bitmap.image.scanLine(y));
}

// A DIB section keeps the caller's fourth byte (its alpha); other bitmaps have none.
bool keeps_alpha(const Bitmap& bitmap) {
    return !bitmap.memory.empty();
}

void export_line(const uint32_t* from, int bits, int width, bool alpha, uint8_t* to) {
    for (int x = 0; x < width; ++x) {
        const uint32_t p = from[x];
        to[0] = uint8_t(p), to[1] = uint8_t(p >> 8), to[2] = uint8_t(p >> 16);
        if (bits == 32)
            to[3] = alpha ? uint8_t(p >> 24) : 0;
        to += bits / 8;
    }
}

void import_line(const uint8_t* from, int bits, int width, bool alpha, uint32_t* to) {
    if (bits == 32 && alpha)
        std::memcpy(to, from, size_t(width) * 4);
    else
        convert_line(from, bits, width, to);
}

// The layout when it describes the whole bitmap.
std::optional<DibLayout> fits(std::optional<DibLayout> layout, const Bitmap& bitmap) {
    if (!layout || layout->width != bitmap.image.width() || layout->height != bitmap.image.height())
        return std::nullopt;
    return layout;
}

std::optional<DibLayout> layout_for(const BITMAPINFO* info, const Bitmap& bitmap) {
    return fits(dib_layout(info), bitmap);
}

// Runs `copy(picture line, DIB line)` over scans [start, start + count) clipped to the bitmap;
// returns the lines copied.
template <class Copy>
int for_each_scan(const DibLayout& layout, UINT start, UINT count, Copy copy) {
    const int64_t end = std::min<int64_t>(int64_t(start) + count, layout.height);
    for (int64_t scan = start; scan < end; ++scan) {
        const int line = int(layout.bottom_up ? layout.height - 1 - scan : scan);
        copy(line, size_t(scan - start) * layout.stride);
    }
    return int(std::max<int64_t>(end - int64_t(start), 0));
}

void describe(const Bitmap& bitmap, BITMAPINFOHEADER& h) {
    h.biWidth = bitmap.image.width();
    h.biHeight = h.biHeight < 0 ? -bitmap.image.height() : bitmap.image.height();
    h.biPlanes = 1;
    if (h.biBitCount != 24)
        h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage =
        DWORD((int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4 * bitmap.image.height());
}

} // namespace

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT) {
    auto dc = lookup<DeviceContext>(hdc);
    auto bitmap = lookup<Bitmap>(hbm);
    if (!dc || !bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return refuse();
    if (!lpvBits) {
        describe(*bitmap, lpbmi->bmiHeader);
        return bitmap->image.height();
    }
    const auto layout = layout_for(lpbmi, *bitmap);
    if (!layout)
        return refuse();
    auto* out = static_cast<uint8_t*>(lpvBits);
    const bool alpha = keeps_alpha(*bitmap);
    return for_each_scan(*layout, start, cLines, [&](int line, size_t offset) {
        export_line(image_line(*bitmap, line), layout->bits, layout->width, alpha, out + offset);
    });
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                     const BITMAPINFO* lpbmi, UINT) {
    auto bitmap = lookup<Bitmap>(hbm);
    if (!bitmap || (hdc && !lookup<DeviceContext>(hdc))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!lpBits || bitmap->stock)
        return refuse();
    const auto* in = static_cast<const uint8_t*>(lpBits);
    if (const auto indexed = fits(indexed_dib_layout(lpbmi), *bitmap))
        return for_each_scan(*indexed, start, cLines, [&](int line, size_t offset) {
            convert_indexed_line(lpbmi, in + offset, indexed->width, image_line(*bitmap, line));
        });
    const auto layout = layout_for(lpbmi, *bitmap);
    if (!layout)
        return refuse();
    const bool alpha = keeps_alpha(*bitmap);
    return for_each_scan(*layout, start, cLines, [&](int line, size_t offset) {
        import_line(in + offset, layout->bits, layout->width, alpha, image_line(*bitmap, line));
    });
}
