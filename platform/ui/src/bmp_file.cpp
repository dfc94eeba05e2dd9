/*
 * Loads a .bmp file into a QImage and turns a QImage into a GDI bitmap handle. Loading takes two
 * reads: the headers first, to learn how many bytes the picture needs, then those bytes for
 * decoding. Layouts the DIB code accepts are converted line by line after a bounds check, and the
 * rest go to Qt. Failure travels as a null image, with the last error already set, and becomes a
 * null handle.
 */
#include "bmp_file.h"

#include "../gdi/src/dib.h"
#include "../gdi/src/objects.h"
#include "velm/win32/bounded_file.h"
#include "velm/win32/paths.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace velm::ui {
namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kHeaders = kFileHeader + sizeof(BITMAPINFOHEADER);

// The file header's size and pixel offset and the information header, from the file's first
// kHeaders bytes.
struct Headers {
    uint32_t size = 0;
    uint32_t offset = 0;
    BITMAPINFO info{};
};

Headers headers_of(const std::vector<uint8_t>& head) {
    Headers h;
    // Copied bytewise because the fields at offsets 2 and 10 are not aligned for a 32-bit read.
    // The caller must supply at least kHeaders bytes.
    std::memcpy(&h.size, head.data() + 2, sizeof(h.size));
    std::memcpy(&h.offset, head.data() + 10, sizeof(h.offset));
    std::memcpy(&h.info.bmiHeader, head.data() + kFileHeader, sizeof(BITMAPINFOHEADER));
    return h;
}

// The bytes the headers say the bitmap takes: up to its last pixel line for the checked kinds,
// bfSize for the others; the whole file when they say nothing usable.
uint64_t bitmap_bytes(const win32::BoundedFile& file) {
    const std::vector<uint8_t> head = file.read(0, kHeaders);
    if (head.size() < kHeaders)
        return file.size();
    const Headers h = headers_of(head);
    // A 100 by 50 picture with a stride of 300 and offset 54 ends at 54 + 15000 = 15054. The sum
    // is done in 64 bits, and a truncated file is capped at its real size.
    if (auto layout = gdi::dib_layout(&h.info))
        return std::min(file.size(),
                        uint64_t(h.offset) + layout->stride * uint64_t(layout->height));
    return h.size >= kHeaders && h.size <= file.size() ? h.size : file.size();
}

DWORD error_of(win32::FileRefusal refusal) {
    switch (refusal) {
    case win32::FileRefusal::missing:
        return ERROR_FILE_NOT_FOUND;
    case win32::FileRefusal::too_large:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_DATA;
    }
}

QImage decode(const std::vector<uint8_t>& file) {
    if (file.size() < kHeaders || file[0] != 'B' || file[1] != 'M')
        return {};
    const Headers h = headers_of(file);
    auto layout = gdi::dib_layout(&h.info);
    if (!layout)
        return QImage::fromData(file.data(), int(std::min<size_t>(file.size(), INT_MAX)), "BMP");
    // The offset is tested first so that the subtraction cannot wrap, and dividing avoids an
    // overflowing product: 15000 bytes left at stride 300 hold 50 lines.
    if (h.offset > file.size() ||
        (file.size() - h.offset) / layout->stride < size_t(layout->height))
        return {};
    const uint8_t* bits = file.data() + h.offset;
    return gdi::to_xrgb(*layout, 0, 0, layout->width, layout->height, [&](int line) {
        int row = layout->bottom_up ? layout->height - 1 - line : line;
        return bits + size_t(row) * layout->stride;
    });
}

} // namespace

QImage read_bmp_file(LPCWSTR path) {
    const win32::BoundedFile file(win32::map_path(std::u16string_view(path)), kMaxBitmapFileBytes);
    if (file.refusal() != win32::FileRefusal::none) {
        SetLastError(error_of(file.refusal()));
        return {};
    }
    QImage image = decode(file.read(0, bitmap_bytes(file)));
    if (image.isNull())
        SetLastError(ERROR_INVALID_DATA);
    return image;
}

HBITMAP bitmap_from_image(const QImage& image, bool dib_section) {
    if (image.isNull())
        return nullptr; // whoever read it said why
    // RGB32 takes four bytes a pixel, which the copy of `w * 4` bytes per line below relies on.
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    int w = pixels.width(), h = pixels.height();
    auto bitmap = dib_section ? std::make_shared<gdi::Bitmap>(w, h, true)
                              : std::make_shared<gdi::Bitmap>(w, h);
    for (int y = 0; y < h; ++y) {
        int row = bitmap->bottom_up ? h - 1 - y : y;
        std::memcpy(bitmap->image.scanLine(row), pixels.constScanLine(y), size_t(w) * 4);
    }
    return static_cast<HBITMAP>(gdi::insert_object(bitmap));
}

} // namespace velm::ui
