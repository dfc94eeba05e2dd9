// A BMP file: "BM", a 14-byte file header, an information header of at least 40 bytes, a
// colour table of 4-byte entries and the rows, each padded to 4 bytes. All sizes are computed
// in 64 bits, so no header field can wrap them.
#include "bitmap_file.h"

#include <cstring>

namespace {

constexpr ULONGLONG kFileHeaderSize = 14;

bool IsBitCount(WORD bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Colours used; 0 at 8 bits or fewer means a full table.
ULONGLONG ColourCount(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed == 0 && header.biBitCount <= 8)
        return 1ULL << header.biBitCount;
    return header.biClrUsed;
}

} // namespace

std::optional<size_t> BitmapBitsOffset(const BYTE* pFile, ULONGLONG nSize) {
    if (nSize < kFileHeaderSize + sizeof(BITMAPINFOHEADER) || pFile[0] != 'B' || pFile[1] != 'M')
        return std::nullopt;
    BITMAPINFOHEADER header;
    std::memcpy(&header, pFile + kFileHeaderSize, sizeof(header));
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > nSize - kFileHeaderSize ||
        header.biWidth <= 0 || header.biHeight == 0 || !IsBitCount(header.biBitCount))
        return std::nullopt;
    const ULONGLONG bits = kFileHeaderSize + header.biSize + 4 * ColourCount(header);
    if (bits > nSize)
        return std::nullopt;
    const ULONGLONG lines = header.biHeight < 0 ? 0ULL - ULONGLONG(LONGLONG(header.biHeight))
                                                : ULONGLONG(header.biHeight);
    const ULONGLONG stride = (ULONGLONG(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    if (stride > (nSize - bits) / lines)
        return std::nullopt;
    return size_t(bits);
}
