// BITMAP, ICON and CURSOR from PNG or BMP files. A bitmap is kept as a packed DIB of 32 bits,
// bottom-up, alpha in the fourth byte; an icon or a cursor as a PNG image (a cursor's after its
// hot spot) with a one-entry group directory.
#include "parser.h"

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <iterator>

namespace velm::rc {
namespace {

bool is_png(const std::vector<uint8_t>& bytes) {
    return bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' &&
           bytes[3] == 'G';
}

bool is_bmp(const std::vector<uint8_t>& bytes) {
    return bytes.size() > 26 && bytes[0] == 'B' && bytes[1] == 'M';
}

QImage decode(const std::vector<uint8_t>& bytes) {
    return QImage::fromData(bytes.data(), int(bytes.size()));
}

std::vector<uint8_t> packed_dib(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Bytes out;
    uint32_t stride = uint32_t(image.width()) * 4;
    out.u32(40);
    out.u32(uint32_t(image.width()));
    out.u32(uint32_t(image.height()));
    out.u16(1);
    out.u16(32);
    out.u32(0); // BI_RGB
    out.u32(stride * uint32_t(image.height()));
    out.u32(0);
    out.u32(0);
    out.u32(0);
    out.u32(0);
    for (int y = image.height() - 1; y >= 0; --y) {
        auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out.u32(line[x]); // B G R A in memory
    }
    return std::move(out.data);
}

std::vector<uint8_t> png(const QImage& image) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {encoded.begin(), encoded.end()};
}

} // namespace

void Parser::image(ResourceId id, uint16_t type) {
    skip_memory_options();
    uint16_t language = language_;
    common_options(language);
    const Token where = peek();
    auto path = file_name();
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!is_png(bytes) && !is_bmp(bytes))
        throw Error(where.where, "'" + path.string() + "' is not a PNG or BMP file");
    QImage image = decode(bytes);
    if (image.isNull())
        throw Error(where.where, "cannot decode '" + path.string() + "'");
    if (type == kBitmap) {
        add(ResourceId{kBitmap, {}}, std::move(id), language, packed_dib(image));
        return;
    }
    Bytes entry;
    if (type == kCursor) {
        entry.u16(0); // hot spot x, y
        entry.u16(0);
    }
    entry.append(png(image));
    uint16_t entry_id = next_icon_++;
    Bytes group;
    group.u16(0);
    group.u16(type == kIcon ? 1 : 2);
    group.u16(1);
    group.u8(image.width() >= 256 ? 0 : image.width());
    group.u8(image.height() >= 256 ? 0 : image.height());
    group.u8(0);
    group.u8(0);
    group.u16(1);
    group.u16(32);
    group.u32(uint32_t(entry.size()));
    group.u16(entry_id);
    add(ResourceId{type, {}}, ResourceId{entry_id, {}}, language, std::move(entry.data));
    add(ResourceId{uint16_t(type == kIcon ? kGroupIcon : kGroupCursor), {}}, std::move(id),
        language, std::move(group.data));
}

} // namespace velm::rc
