#include "bmp_file.h"

#include "../gdi/src/dib.h"
#include "../gdi/src/objects.h"
#include "velm/win32/paths.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

namespace velm::ui {
namespace {

constexpr size_t kFileHeader = 14;

QImage decode(const std::vector<uint8_t>& file) {
    if (file.size() < kFileHeader + sizeof(BITMAPINFOHEADER) || file[0] != 'B' || file[1] != 'M')
        return {};
    BITMAPINFO info{};
    std::memcpy(&info.bmiHeader, file.data() + kFileHeader, sizeof(BITMAPINFOHEADER));
    uint32_t offset = 0;
    std::memcpy(&offset, file.data() + 10, sizeof(offset));
    auto layout = gdi::dib_layout(&info);
    if (!layout)
        return QImage::fromData(file.data(), int(std::min<size_t>(file.size(), INT_MAX)), "BMP");
    if (offset > file.size() || (file.size() - offset) / layout->stride < size_t(layout->height))
        return {};
    const uint8_t* bits = file.data() + offset;
    return gdi::to_xrgb(*layout, 0, 0, layout->width, layout->height, [&](int line) {
        int row = layout->bottom_up ? layout->height - 1 - line : line;
        return bits + size_t(row) * layout->stride;
    });
}

} // namespace

QImage read_bmp_file(LPCWSTR path) {
    std::ifstream in(win32::map_path(std::u16string_view(path)), std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return {};
    }
    QImage image = decode(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    if (image.isNull())
        SetLastError(ERROR_INVALID_DATA);
    return image;
}

HBITMAP bitmap_from_image(const QImage& image, bool dib_section) {
    if (image.isNull())
        return nullptr; // whoever read it said why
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
