/*
 * Builds the media types and test bytes that sources send and checks compare. layout_of is the one
 * table of per-kind values; video_type turns it into a format block, and the image functions read
 * sizes back from that block through bitmap_header, so they work for both video formats. The byte
 * patterns depend only on position and index, which lets a test rebuild expected content without
 * storing it.
 */
#include "velm/dshow/testing/media_types.h"

#include <mmreg.h>

#include <cstring>

namespace velm::dshow::testing {
namespace {

struct VideoLayout {
    const char* name;
    const GUID* subtype;
    WORD bits;
    DWORD compression;
    const char* pix_fmt;
};

VideoLayout layout_of(VideoKind kind) {
    switch (kind) {
    case VideoKind::RGB8:
        return {"RGB8", &MEDIASUBTYPE_RGB8, 8, BI_RGB, "pal8"};
    case VideoKind::RGB24:
        return {"RGB24", &MEDIASUBTYPE_RGB24, 24, BI_RGB, "bgr24"};
    case VideoKind::RGB32:
        return {"RGB32", &MEDIASUBTYPE_RGB32, 32, BI_RGB, "bgra"};
    case VideoKind::YUY2:
        return {"YUY2", &MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), "yuyv422"};
    case VideoKind::UYVY:
        return {"UYVY", &MEDIASUBTYPE_UYVY, 16, MAKEFOURCC('U', 'Y', 'V', 'Y'), "uyvy422"};
    }
    // Reached only by a value outside the enumerators; GUID_NULL keeps subtype a valid pointer for
    // SetSubtype.
    return {"?", &GUID_NULL, 0, 0, ""};
}

void fill_header(BITMAPINFOHEADER& bih, VideoKind kind, int width, int height) {
    const VideoLayout layout = layout_of(kind);
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = width;
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = layout.bits;
    bih.biCompression = layout.compression;
    // DIBSIZE reads width, height and bit count, so they are set first. It rounds rows up to 4
    // bytes: 5 x 4 pixels at 24 bits take 15 bytes a row, padded to 16, so 64 in all.
    bih.biSizeImage = DIBSIZE(bih);
    if (kind == VideoKind::RGB8)
        bih.biClrUsed = bih.biClrImportant = 256;
}

// Entry i is grey level i, so an RGB8 pixel byte is also its brightness; expect_same_frames relies
// on this.
void fill_grey_palette(RGBQUAD* colours) {
    for (int i = 0; i < 256; ++i)
        colours[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
}

} // namespace

const char* name_of(VideoKind kind) {
    return layout_of(kind).name;
}

const char* ffmpeg_pix_fmt(VideoKind kind) {
    return layout_of(kind).pix_fmt;
}

bool bottom_up(VideoKind kind) {
    return kind == VideoKind::RGB8 || kind == VideoKind::RGB24 || kind == VideoKind::RGB32;
}

CMediaType video_type(VideoKind kind, int width, int height, REFERENCE_TIME avg_time_per_frame,
                      bool videoinfo2) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(layout_of(kind).subtype);
    BITMAPINFOHEADER* bih;
    if (videoinfo2) {
        mt.SetFormatType(&FORMAT_VideoInfo2);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(
            mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2) + SIZE_PALETTE));
        vih->AvgTimePerFrame = avg_time_per_frame;
        bih = &vih->bmiHeader;
    } else {
        mt.SetFormatType(&FORMAT_VideoInfo);
        auto* vi = reinterpret_cast<VIDEOINFO*>(mt.AllocFormatBuffer(sizeof(VIDEOINFO)));
        vi->AvgTimePerFrame = avg_time_per_frame;
        bih = &vi->bmiHeader;
    }
    fill_header(*bih, kind, width, height);
    // The palette follows the header directly in both layouts; in VIDEOINFO that is bmiColors, at
    // 48 + 40 = 88.
    if (kind == VideoKind::RGB8)
        fill_grey_palette(reinterpret_cast<RGBQUAD*>(bih + 1));
    mt.SetSampleSize(bih->biSizeImage);
    mt.SetTemporalCompression(FALSE);
    return mt;
}

CMediaType audio_type(int bits) {
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    const bool extensible = bits != 16;
    auto* wfx = reinterpret_cast<WAVEFORMATEX*>(
        mt.AllocFormatBuffer(extensible ? sizeof(WAVEFORMATEXTENSIBLE) : sizeof(WAVEFORMATEX)));
    wfx->wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    wfx->nChannels = 2;
    wfx->nSamplesPerSec = 48000;
    wfx->wBitsPerSample = WORD(bits);
    // Two channels: 24 bits give 6 bytes per frame and 288000 per second, 16 bits give 4 and
    // 192000.
    wfx->nBlockAlign = WORD(bits * 2 / 8);
    wfx->nAvgBytesPerSec = wfx->nBlockAlign * 48000;
    if (extensible) {
        auto* ext = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(wfx);
        // Counts only the bytes after the WAVEFORMATEX: 40 - 18 = 22.
        wfx->cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
        ext->Samples.wValidBitsPerSample = WORD(bits);
        ext->dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        ext->SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    }
    mt.SetSampleSize(wfx->nBlockAlign);
    return mt;
}

// The result points into mt's format block and lives no longer than that; another format type or
// too short a block gives null.
const BITMAPINFOHEADER* bitmap_header(const AM_MEDIA_TYPE& mt) {
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
    return nullptr;
}

size_t image_bytes(const AM_MEDIA_TYPE& mt) {
    const BITMAPINFOHEADER* bih = bitmap_header(mt);
    return bih ? bih->biSizeImage : 0;
}

std::vector<uint8_t> pattern_image(const AM_MEDIA_TYPE& mt, int n) {
    std::vector<uint8_t> image(image_bytes(mt));
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + (i >> 8) * 13 + size_t(n) * 31);
    return image;
}

std::vector<uint8_t> packed_rows(const AM_MEDIA_TYPE& mt, const std::vector<uint8_t>& images) {
    const BITMAPINFOHEADER* bih = bitmap_header(mt);
    const size_t row = size_t(bih->biWidth) * bih->biBitCount / 8, stride = DIBWIDTHBYTES(*bih);
    std::vector<uint8_t> packed;
    // Copies row bytes but steps by stride: RGB24 at width 5 keeps 15 of every 16. Joined images
    // work because each is a whole number of strides.
    for (size_t at = 0; at + row <= images.size(); at += stride)
        packed.insert(packed.end(), images.begin() + long(at), images.begin() + long(at + row));
    return packed;
}

std::vector<uint8_t> pattern_audio(size_t count, int n) {
    std::vector<uint8_t> block(count);
    for (size_t i = 0; i < count; ++i)
        block[i] = uint8_t(i * 5 + (i >> 9) + size_t(n) * 17);
    return block;
}

} // namespace velm::dshow::testing
