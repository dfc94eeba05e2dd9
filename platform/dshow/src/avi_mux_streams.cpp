/*
 * Translates a DirectShow media type into an AviStreamInfo and, when par is given, into the codec
 * parameters the avi muxer needs. describe_stream picks the video or audio path by major type and
 * refuses other types. Without par the work ends once the type is recognised and info is filled,
 * which is how an input pin tests a proposed type; AviOutput passes par when it creates the
 * streams. Lengths named inside the format block are compared with cbFormat before the data behind
 * the fixed headers is read.
 */
#include "avi_mux_streams.h"

#include <amvideo.h>
#include <mmreg.h>
#include <uuids.h>
#include <vfwmsgs.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cstring>

namespace velm::dshow {
namespace {

// The result points into mt's format block and lives no longer than it. The size tests cover the
// fixed header alone; a palette or codec data behind it needs bytes_after.
const BITMAPINFOHEADER* video_header(const AM_MEDIA_TYPE& mt, REFERENCE_TIME* frame_time) {
    if (!mt.pbFormat)
        return nullptr;
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        *frame_time = vih->AvgTimePerFrame;
        return &vih->bmiHeader;
    }
    if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
        *frame_time = vih->AvgTimePerFrame;
        return &vih->bmiHeader;
    }
    return nullptr;
}

// Bytes of the format block from `from` to its end (0 when `from` lies beyond it).
size_t bytes_after(const AM_MEDIA_TYPE& mt, const void* from, size_t length) {
    const size_t at = size_t(static_cast<const BYTE*>(from) - mt.pbFormat);
    // Gives the whole length or 0, not a shorter part. A 256-colour palette of 1,024 bytes at
    // offset 88 fits a cbFormat of 1,112, while 1,111 gives 0. `from` must point into the same
    // format block, or the offset means nothing.
    return at + length <= mt.cbFormat ? length : 0;
}

bool set_extradata(AVCodecParameters* par, const void* data, size_t length) {
    if (!par || length == 0)
        return true;
    // FFmpeg requires zeroed padding behind extradata because its readers may run past the end.
    // The block belongs to par and is freed with it.
    par->extradata = static_cast<uint8_t*>(av_mallocz(length + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return false;
    std::memcpy(par->extradata, data, length);
    par->extradata_size = int(length);
    return true;
}

// Windows bitmaps store blue first, hence the BGR orders. Other depths, such as 16 bits, yield
// NONE, which describe_video turns down.
AVPixelFormat raw_rgb_format(WORD bits) {
    switch (bits) {
    case 8:
        return AV_PIX_FMT_PAL8;
    case 24:
        return AV_PIX_FMT_BGR24;
    case 32:
        return AV_PIX_FMT_BGRA;
    default:
        return AV_PIX_FMT_NONE;
    }
}

HRESULT describe_video(const AM_MEDIA_TYPE& mt, AviStreamInfo* info, AVCodecParameters* par) {
    REFERENCE_TIME frame_time = 0;
    const BITMAPINFOHEADER* bih = video_header(mt, &frame_time);
    // The frame time has to be positive because it is a divisor, both in the bit rate below and
    // when AviOutput turns timestamps into frame numbers.
    if (!bih || frame_time <= 0 || bih->biWidth <= 0 || bih->biHeight == 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVCodecID codec = AV_CODEC_ID_RAWVIDEO;
    uint32_t tag = bih->biCompression;
    if (bih->biCompression == BI_RGB) {
        // Bottom-up bitmaps only: the file says so with a positive height.
        format = raw_rgb_format(bih->biBitCount);
        if (format == AV_PIX_FMT_NONE || bih->biHeight < 0)
            return VFW_E_TYPE_NOT_ACCEPTED;
    } else if (tag == MAKEFOURCC('Y', 'U', 'Y', '2')) {
        format = AV_PIX_FMT_YUYV422;
    } else if (tag == MAKEFOURCC('U', 'Y', 'V', 'Y')) {
        format = AV_PIX_FMT_UYVY422;
    } else {
        const AVCodecTag* tags[] = {avformat_get_riff_video_tags(), nullptr};
        codec = av_codec_get_id(tags, tag);
        if (codec == AV_CODEC_ID_NONE)
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
    info->type = AVMEDIA_TYPE_VIDEO;
    info->raw = codec == AV_CODEC_ID_RAWVIDEO;
    info->frame_time = frame_time;
    if (format == AV_PIX_FMT_PAL8) {
        const auto* colours = reinterpret_cast<const RGBQUAD*>(bih + 1);
        // In a bitmap header a colour count of 0 stands for the full 256 at this depth.
        const DWORD used = bih->biClrUsed ? bih->biClrUsed : 256;
        if (used > 256 || !bytes_after(mt, colours, used * sizeof(RGBQUAD)))
            return VFW_E_TYPE_NOT_ACCEPTED;
        info->palette = true;
        // Packs each colour as 0x00RRGGBB: red 0x12, green 0x34 and blue 0x56 become 0x123456.
        for (DWORD i = 0; i < used; ++i)
            info->colours[i] = uint32_t(colours[i].rgbRed) << 16 |
                               uint32_t(colours[i].rgbGreen) << 8 | colours[i].rgbBlue;
    }
    if (!par)
        return S_OK;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = codec;
    par->codec_tag = tag;
    par->format = format;
    par->width = bih->biWidth;
    par->height = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
    par->bits_per_coded_sample = bih->biBitCount;
    // Declared so that the index reserved in the header covers ten hours of the stream.
    const int64_t image =
        bih->biSizeImage ? bih->biSizeImage : int64_t(bih->biWidth) * 4 * par->height;
    // For 640 by 480 at a frame_time of 400,000 with no biSizeImage, image is 640 * 4 * 480 =
    // 1,228,800 bytes, and the rate comes to 245,760,000 bits per second.
    par->bit_rate = image * 8 * 10'000'000 / frame_time;
    // Whatever biSize counts beyond the fixed 40 bytes is codec data: a biSize of 80 yields 40
    // bytes. Raw formats are left out.
    if (!info->raw && bih->biSize > sizeof(BITMAPINFOHEADER)) {
        const size_t extra = bih->biSize - sizeof(BITMAPINFOHEADER);
        if (!bytes_after(mt, bih + 1, extra) || !set_extradata(par, bih + 1, extra))
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

HRESULT describe_audio(const AM_MEDIA_TYPE& mt, AviStreamInfo* info, AVCodecParameters* par) {
    if (mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat || mt.cbFormat < sizeof(WAVEFORMATEX))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    // The sample rate becomes the denominator of the time base and the block size divides PCM
    // sample sizes, so neither may be zero. The cbSize test also covers the extradata copied at
    // the end.
    if (wfx->nChannels == 0 || wfx->nSamplesPerSec == 0 || wfx->nBlockAlign == 0 ||
        sizeof(WAVEFORMATEX) + wfx->cbSize > mt.cbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    WORD tag = wfx->wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE) {
        if (wfx->cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX))
            return VFW_E_TYPE_NOT_ACCEPTED;
        const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wfx);
        if (ext->SubFormat != KSDATAFORMAT_SUBTYPE_PCM)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Extensible PCM goes on as plain PCM, so the same depth rule applies: 16 and 24 bits are
        // taken, other depths refused.
        tag = WAVE_FORMAT_PCM;
    }
    AVCodecID codec = AV_CODEC_ID_NONE;
    if (tag == WAVE_FORMAT_PCM) {
        codec = wfx->wBitsPerSample == 16   ? AV_CODEC_ID_PCM_S16LE
                : wfx->wBitsPerSample == 24 ? AV_CODEC_ID_PCM_S24LE
                                            : AV_CODEC_ID_NONE;
    } else {
        const AVCodecTag* tags[] = {avformat_get_riff_audio_tags(), nullptr};
        codec = av_codec_get_id(tags, tag);
    }
    if (codec == AV_CODEC_ID_NONE)
        return VFW_E_TYPE_NOT_ACCEPTED;
    info->type = AVMEDIA_TYPE_AUDIO;
    info->raw = tag == WAVE_FORMAT_PCM;
    info->block_align = wfx->nBlockAlign;
    info->sample_rate = int(wfx->nSamplesPerSec);
    if (!par)
        return S_OK;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = codec;
    par->codec_tag = tag;
    par->sample_rate = info->sample_rate;
    av_channel_layout_default(&par->ch_layout, wfx->nChannels);
    // The stream's sample size is the block size; AC-3 has none, as each chunk holds one frame.
    par->block_align = codec == AV_CODEC_ID_AC3 ? 0 : wfx->nBlockAlign;
    par->bits_per_coded_sample = wfx->wBitsPerSample;
    par->bit_rate = int64_t(wfx->nAvgBytesPerSec) * 8;
    // A cbSize of 0 succeeds without allocating. PCM needs no extradata, so bytes behind its
    // header are not copied.
    if (!info->raw && !set_extradata(par, wfx + 1, wfx->cbSize))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

} // namespace

HRESULT describe_stream(const AM_MEDIA_TYPE& mt, AviStreamInfo* info, AVCodecParameters* par) {
    if (mt.majortype == MEDIATYPE_Video)
        return describe_video(mt, info, par);
    if (mt.majortype == MEDIATYPE_Audio)
        return describe_audio(mt, info, par);
    return VFW_E_TYPE_NOT_ACCEPTED;
}

} // namespace velm::dshow
