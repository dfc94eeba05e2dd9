/*
 * Translates between DirectShow media types for uncompressed video and the sizes, strides and
 * pixel formats that libav works with. raw_video_of checks a type against the table of layouts and
 * fills a RawVideo, whose planes() then turns a sample buffer into plane pointers and line sizes.
 * make_raw_video_type goes the other way, using the same table. Format blocks are read only after
 * bitmap_header has checked their kind and size.
 */
#include "raw_video.h"

#include <algorithm>
#include <cstring>

namespace velm::dshow {
namespace {

struct Layout {
    const GUID* subtype;
    WORD bits;
    DWORD compression;
    AVPixelFormat format;
};

// DirectShow names RGB by value while libav names it by byte order in memory, where blue comes
// first: hence RGB24 with BGR24. The fourth byte of RGB32 carries no alpha.
const Layout kLayouts[] = {
    {&MEDIASUBTYPE_RGB8, 8, BI_RGB, AV_PIX_FMT_PAL8},
    {&MEDIASUBTYPE_RGB24, 24, BI_RGB, AV_PIX_FMT_BGR24},
    {&MEDIASUBTYPE_RGB32, 32, BI_RGB, AV_PIX_FMT_BGR0},
    {&MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), AV_PIX_FMT_YUYV422},
    {&MEDIASUBTYPE_UYVY, 16, MAKEFOURCC('U', 'Y', 'V', 'Y'), AV_PIX_FMT_UYVY422},
};

const Layout* layout_of(const GUID& subtype) {
    for (const Layout& l : kLayouts)
        if (*l.subtype == subtype)
            return &l;
    return nullptr;
}

// The palette after the header; a missing one (biClrUsed 0 and no room) reads as grey.
void read_palette(const AM_MEDIA_TYPE& mt, const BITMAPINFOHEADER& bih, RawVideo& v) {
    const BYTE* end = mt.pbFormat + mt.cbFormat;
    const auto* colours = reinterpret_cast<const BYTE*>(&bih) + bih.biSize;
    // Zero means a full table of 256 colours, and larger counts are cut to that.
    const DWORD count = bih.biClrUsed ? std::min<DWORD>(bih.biClrUsed, 256) : 256;
    bool grey = true;
    for (DWORD i = 0; i < 256; ++i) {
        // Each entry starts as its own grey level, which stays where the header declares no
        // colour. With biClrUsed at 16, entries 16 to 255 remain grey.
        RGBQUAD q{BYTE(i), BYTE(i), BYTE(i), 0};
        // Reads an entry only if it ends within the format block. One that was declared but is cut
        // off becomes black.
        if (i < count && colours + (i + 1) * sizeof(RGBQUAD) <= end)
            std::memcpy(&q, colours + i * sizeof(RGBQUAD), sizeof q);
        else if (i < count && bih.biClrUsed)
            q = RGBQUAD{0, 0, 0, 0};
        grey = grey && q.rgbBlue == i && q.rgbGreen == i && q.rgbRed == i;
        // Opaque, with red above green above blue: pure red becomes 0xFFFF0000.
        v.palette[i] =
            0xFF000000u | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    }
    // When all 256 entries equal their index, the pixels already are grey values and need no
    // palette.
    v.format = grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_PAL8;
}

} // namespace

const BITMAPINFOHEADER* bitmap_header(const AM_MEDIA_TYPE& mt) {
    if (!mt.pbFormat)
        return nullptr;
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
    return nullptr;
}

REFERENCE_TIME avg_time_per_frame(const AM_MEDIA_TYPE& mt) {
    if (!bitmap_header(mt))
        return 0;
    // bitmap_header accepts just two format types, so anything but the first is VIDEOINFOHEADER2.
    return mt.formattype == FORMAT_VideoInfo
               ? reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame
               : reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->AvgTimePerFrame;
}

std::optional<RawVideo> raw_video_of(const AM_MEDIA_TYPE& mt) {
    const BITMAPINFOHEADER* bih = bitmap_header(mt);
    const Layout* layout = layout_of(mt.subtype);
    // The size limits keep the arithmetic within an int: 16384 rows of 16384 four-byte pixels are
    // 2^30 bytes.
    if (mt.majortype != MEDIATYPE_Video || !bih || !layout || bih->biBitCount != layout->bits ||
        bih->biCompression != layout->compression || bih->biWidth <= 0 || bih->biHeight == 0 ||
        bih->biWidth > 16384 || bih->biHeight > 16384 || bih->biHeight < -16384)
        return std::nullopt;
    const bool packed_yuv = layout->bits == 16;
    // Two neighbouring pixels share their chroma, so an odd width has no whole last pair. These
    // formats are taken as top-down, with a positive height only.
    if (packed_yuv && (bih->biWidth % 2 || bih->biHeight < 0))
        return std::nullopt;
    RawVideo v;
    v.subtype = mt.subtype;
    v.width = bih->biWidth;
    v.height = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
    // For RGB a positive height means that the bottom row comes first in memory.
    v.bottom_up = !packed_yuv && bih->biHeight > 0;
    v.format = layout->format;
    // Rows are padded to a multiple of four bytes: five 24-bit pixels are 15 bytes and take 16.
    v.stride = int(WIDTHBYTES(DWORD(v.width) * layout->bits));
    v.frame_time = avg_time_per_frame(mt);
    // Must follow the setting of v.format, which it replaces with grey or palette.
    if (layout->bits == 8)
        read_palette(mt, *bih, v);
    return v;
}

void RawVideo::planes(BYTE* buffer, uint8_t* data[4], int linesize[4]) const {
    for (int i = 0; i < 4; ++i) {
        data[i] = nullptr;
        linesize[i] = 0;
    }
    // A bottom-up picture is read from its last row in memory with a negative line size, so it
    // comes out upright. With a stride of 1920 and 480 rows, data[0] is buffer + 919680 and
    // linesize[0] is -1920.
    data[0] = bottom_up ? buffer + size_t(stride) * size_t(height - 1) : buffer;
    linesize[0] = bottom_up ? -stride : stride;
    if (format == AV_PIX_FMT_PAL8)
        data[1] = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(palette.data()));
}

CMediaType make_raw_video_type(const GUID& subtype, int width, int height,
                               REFERENCE_TIME frame_time) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    const Layout* layout = layout_of(subtype);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    // An unknown subtype comes back without a filled-in header, so callers should pass one from
    // the table.
    if (!vih || !layout)
        return mt;
    BITMAPINFOHEADER& bih = vih->bmiHeader;
    bih.biSize = sizeof bih;
    bih.biWidth = width;
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = layout->bits;
    bih.biCompression = layout->compression;
    // Computed from the width, height and bit count, which must be set before this.
    bih.biSizeImage = GetBitmapSize(&bih);
    vih->AvgTimePerFrame = frame_time;
    if (frame_time > 0)
        vih->dwBitRate = DWORD(uint64_t(bih.biSizeImage) * 8 * 10'000'000 / uint64_t(frame_time));
    mt.SetSampleSize(bih.biSizeImage);
    mt.SetTemporalCompression(FALSE);
    return mt;
}

} // namespace velm::dshow
