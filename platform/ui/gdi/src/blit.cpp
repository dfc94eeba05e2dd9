// DIBs and bitmaps onto DCs. Pixels are turned into XRGB once, in a tight loop, and drawn as
// images of the target's own format, so Qt only copies them.
#include "dib.h"
#include "objects.h"

#include <QPainter>

#include <algorithm>

using namespace velm::ui::gdi;

namespace {

// Draws `image` into `dest`, scaled when the sizes differ, smoothed in HALFTONE mode.
void draw_scaled(DeviceContext& dc, const QRect& dest, const QImage& image,
                 QPainter::CompositionMode mode = QPainter::CompositionMode_Source) {
    // Callers hold dc.lock, as stretch_mode is read here and the painting follows from it. With
    // equal sizes the mode plays no part and the image is drawn one to one.
    const bool smooth = dc.stretch_mode == HALFTONE && dest.size() != image.size();
    dc.paint(
        [&](QPainter& painter) {
            painter.setCompositionMode(mode);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            if (dest.size() == image.size())
                painter.drawImage(dest.topLeft(), image);
            else
                painter.drawImage(dest, image);
        },
        dest);
}

// Also serves the BOOL functions, where the returned 0 is FALSE.
int refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// A DIB's picture line i (top line first) in memory holding scans [first, first + count).
struct DibLines {
    const DibLayout& layout;
    const uint8_t* bits;
    int first_scan;
    const uint8_t* operator()(int line) const {
        const int scan = layout.bottom_up ? layout.height - 1 - line : line;
        return bits + size_t(scan - first_scan) * layout.stride;
    }
};

// The common case of a frame written into a memory DC's bitmap: the lines are converted
// straight into the bitmap, clipped to it. False when the DC needs a painter.
bool convert_into_bitmap(DeviceContext& dc, const DibLayout& layout, const DibLines& lines,
                         QPoint at, int left, int top, int width, int count) {
    // A bottom-up bitmap stores its last line first, so the scanLine index used below would turn
    // the picture over. Such bitmaps, stock ones and DCs that are not memory DCs are left to the
    // caller's painter path.
    if (!dc.is_memory() || !dc.bitmap || dc.bitmap->bottom_up || dc.bitmap->stock)
        return false;
    QImage& image = dc.bitmap->image;
    // No painter is involved here, so the viewport origin has to be added by hand to get image
    // coordinates.
    at += dc.viewport_origin;
    const QRect target = QRect(at, QSize(width, count)) & image.rect();
    // A picture wholly outside the bitmap counts as done, which keeps the caller from converting
    // it again for a painter.
    if (target.isEmpty())
        return true;
    // Pixels cut off at the left and top must be skipped in the source too: at x = -5 the target
    // starts at column 0 and reading starts 5 pixels into the line.
    const int skip_x = target.left() - at.x(), skip_y = target.top() - at.y();
    for (int y = 0; y < target.height(); ++y) {
        auto* to = reinterpret_cast<uint32_t*>(image.scanLine(target.top() + y)) + target.left();
        const uint8_t* from = lines(top + skip_y + y) + size_t(left + skip_x) * (layout.bits / 8);
        convert_line(from, layout.bits, target.width(), to);
    }
    return true;
}

// The source DC's pixels in `rect` (XRGB, the fourth byte as stored); false for a DC without
// pixels of its own, or when `whole` and the rectangle is not all inside them.
bool source_pixels(DeviceContext& source, const QRect& rect, QImage& pixels, bool whole = false) {
    // The lock is released on return, and callers lock the destination only afterwards. The two
    // locks are thus not held together, so a blit from a DC to itself does not wait on its own
    // lock here.
    std::lock_guard guard(source.lock);
    bool inside = true;
    return source.with_pixels([&](const QImage& image) {
        inside = image.rect().contains(rect);
        // A whole bitmap is shared, not copied: nothing draws on it until we are done.
        pixels = rect == image.rect() && source.is_memory()
                     ? image
                     : image.copy(rect).convertToFormat(QImage::Format_RGB32);
    }) && (inside || !whole);
}

// Premultiplied pixels scaled by the constant alpha; the fourth byte is alpha only when
// `own_alpha`, else the pixels are opaque.
QImage blend_source(const QImage& pixels, int constant, bool own_alpha) {
    QImage out(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    // Division by 255 with rounding: v = 255 and constant 128 give 32767 / 255 = 128, and a
    // constant of 255 leaves v unchanged.
    const auto scale = [constant](uint32_t v) { return (v * uint32_t(constant) + 127) / 255; };
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(pixels.constScanLine(y));
        auto* to = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const uint32_t p = from[x];
            const uint32_t a = scale(own_alpha ? p >> 24 : 255);
            // A premultiplied channel may not exceed its alpha, so it is capped. The pixel
            // 0x80FF0000 with constant 255 has alpha 128, and its red of 255 becomes 128.
            const auto channel = [&](int shift) { return std::min(scale((p >> shift) & 0xFF), a); };
            to[x] = a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
        }
    }
    return out;
}

} // namespace

// Intersects three ranges of picture lines: the source rectangle, the scans supplied and the
// picture itself. What remains is written straight into a memory bitmap if possible, otherwise
// converted and painted. The result is cLines even when clipping leaves nothing to draw.
int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                             UINT StartScan, UINT cLines, const void* lpvBits,
                             const BITMAPINFO* lpbmi, UINT) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto layout = dib_layout(lpbmi);
    if (!layout || !lpvBits || w > INT32_MAX || h > INT32_MAX)
        return refuse();
    // Picture lines (top first) of the source rectangle and of the scans given.
    const int64_t H = layout->height;
    const int64_t src_top = layout->bottom_up ? H - ySrc - int64_t(h) : ySrc;
    const int64_t scans_end = std::min<int64_t>(int64_t(StartScan) + cLines, H);
    const int64_t given_top = layout->bottom_up ? H - scans_end : StartScan;
    const int64_t given_end = layout->bottom_up ? H - StartScan : scans_end;
    const int64_t top = std::max({src_top, given_top, int64_t(0)});
    const int64_t end = std::min({src_top + int64_t(h), given_end, H});
    const int64_t left = std::max<int64_t>(xSrc, 0);
    const int64_t right = std::min<int64_t>(int64_t(xSrc) + w, layout->width);
    if (top >= end || left >= right)
        return int(cLines);
    // A non-empty range implies StartScan < H, so the cast to int loses nothing.
    const DibLines lines{*layout, static_cast<const uint8_t*>(lpvBits), int(StartScan)};
    std::lock_guard guard(dc->lock);
    // Clipping the source moves the destination by the same amount: with xSrc = -3, left is 0 and
    // drawing starts at xDest + 3.
    const QPoint at(int(xDest + left - xSrc), int(yDest + top - src_top));
    if (convert_into_bitmap(*dc, *layout, lines, at, int(left), int(top), int(right - left),
                            int(end - top)))
        return int(cLines);
    QImage image = to_xrgb(*layout, int(left), int(top), int(right - left), int(end - top), lines);
    dc->paint(
        [&](QPainter& painter) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPoint(int(xDest + left - xSrc), int(yDest + top - src_top)), image);
        },
        QRect(int(xDest + left - xSrc), int(yDest + top - src_top), image.width(), image.height()));
    return int(cLines);
}

// Unlike SetDIBitsToDevice, this refuses a source rectangle that reaches outside the DIB instead
// of clipping it. Zero or negative sizes are refused too, so there is no mirroring.
int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                         int ySrc, int SrcWidth, int SrcHeight, const void* lpBits,
                         const BITMAPINFO* lpbmi, UINT, DWORD rop) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto layout = dib_layout(lpbmi);
    if (!layout || !lpBits || rop != SRCCOPY || DestWidth <= 0 || DestHeight <= 0 ||
        SrcWidth <= 0 || SrcHeight <= 0)
        return refuse();
    const int64_t top = layout->bottom_up ? int64_t(layout->height) - ySrc - SrcHeight : ySrc;
    if (xSrc < 0 || top < 0 || int64_t(xSrc) + SrcWidth > layout->width ||
        top + SrcHeight > layout->height)
        return refuse();
    const DibLines lines{*layout, static_cast<const uint8_t*>(lpBits), 0};
    const QSize size(DestWidth, DestHeight), source(SrcWidth, SrcHeight);
    int mode = 0;
    {
        // Held just long enough to read the mode, so that the conversion runs without blocking
        // other users of the DC.
        std::lock_guard guard(dc->lock);
        mode = dc->stretch_mode;
    }
    // HALFTONE shrinking averages straight from the DIB, not from a full-size copy of it.
    const bool shrink = mode == HALFTONE && size != source && DestWidth <= SrcWidth &&
                        DestHeight <= SrcHeight && SrcHeight <= kMaxShrinkLines;
    // Growth in either direction goes through to_xrgb, because shrink_xrgb needs at least one
    // source pixel for each target pixel. A shrunk image already has the target size, so
    // draw_scaled does not scale it again, whatever the mode is by then.
    QImage image = shrink ? shrink_xrgb(*layout, xSrc, int(top), SrcWidth, SrcHeight, size, lines)
                          : to_xrgb(*layout, xSrc, int(top), SrcWidth, SrcHeight, lines);
    std::lock_guard guard(dc->lock);
    draw_scaled(*dc, QRect(xDest, yDest, DestWidth, DestHeight), image);
    return SrcHeight;
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop) {
    auto dest = lookup<DeviceContext>(hdcDest);
    if (!dest) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // These two fills need no source, so they are handled before hdcSrc is looked up and work with
    // a null one.
    if (rop == BLACKNESS || rop == WHITENESS) {
        std::lock_guard guard(dest->lock);
        const QRect rect(xDest, yDest, wDest, hDest);
        dest->paint(
            [&](QPainter& p) { p.fillRect(rect, rop == BLACKNESS ? Qt::black : Qt::white); }, rect);
        return TRUE;
    }
    auto source = lookup<DeviceContext>(hdcSrc);
    if (!source) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (rop != SRCCOPY || wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return refuse();
    QImage pixels;
    // Called without `whole`, so a rectangle that sticks out of the source is accepted;
    // QImage::copy fills the part outside with zeros.
    if (!source_pixels(*source, QRect(xSrc, ySrc, wSrc, hSrc), pixels))
        return refuse();
    std::lock_guard guard(dest->lock);
    draw_scaled(*dest, QRect(xDest, yDest, wDest, hDest), pixels);
    return TRUE;
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    // Equal source and destination sizes mean draw_scaled copies without scaling or smoothing.
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

// Takes the source pixels, premultiplies them in blend_source and composes them with SourceOver,
// scaling if the sizes differ. Unlike StretchBlt it demands a source rectangle wholly inside the
// source.
BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest,
                       HDC hdcSrc, int xoriginSrc, int yoriginSrc, int wSrc, int hSrc,
                       BLENDFUNCTION ftn) {
    auto dest = lookup<DeviceContext>(hdcDest);
    auto source = lookup<DeviceContext>(hdcSrc);
    if (!dest || !source) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (ftn.BlendOp != AC_SRC_OVER || wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0 ||
        xoriginSrc < 0 || yoriginSrc < 0)
        return refuse();
    QImage pixels;
    bool own_alpha = false;
    {
        // The fourth byte counts as alpha only if the caller asks for it and the bitmap has memory
        // of its own, as a DIB section does. The scope closes before source_pixels, which takes
        // the same lock.
        std::lock_guard guard(source->lock);
        const auto& bitmap = source->bitmap;
        own_alpha = (ftn.AlphaFormat & AC_SRC_ALPHA) && source->is_memory() && bitmap &&
                    !bitmap->memory.empty();
    }
    const QRect rect(xoriginSrc, yoriginSrc, wSrc, hSrc);
    if (!source_pixels(*source, rect, pixels, true))
        return refuse();
    const QImage blended = blend_source(pixels, ftn.SourceConstantAlpha, own_alpha);
    std::lock_guard guard(dest->lock);
    draw_scaled(*dest, QRect(xoriginDest, yoriginDest, wDest, hDest), blended,
                QPainter::CompositionMode_SourceOver);
    return TRUE;
}

// Returns the previous mode, or 0 for a bad handle or mode; no valid mode is 0. Among the modes,
// only HALFTONE changes how this code scales.
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    std::lock_guard guard(dc->lock);
    return std::exchange(dc->stretch_mode, mode);
}

int WINAPI GetStretchBltMode(HDC hdc) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc)
        return 0;
    std::lock_guard guard(dc->lock);
    return dc->stretch_mode;
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = lookup<DeviceContext>(hdc);
    if (!dc)
        return FALSE;
    std::lock_guard guard(dc->lock);
    // The old origin is reported before it is replaced, and lppt may be null.
    if (lppt)
        *lppt = POINT{dc->viewport_origin.x(), dc->viewport_origin.y()};
    dc->viewport_origin = QPoint(x, y);
    return TRUE;
}
