/*
 * Copies media types and checks that a format block is long enough before its header is read.
 */
#include "shared.h"

namespace velm_capture {

HRESULT NewMediaTypeCopy(const AM_MEDIA_TYPE& mt, AM_MEDIA_TYPE** ppmt) {
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

bool FormatBlockComplete(const AM_MEDIA_TYPE& mt) {
    if (!mt.pbFormat)
        return false;
    if (mt.formattype == FORMAT_VideoInfo)
        return mt.cbFormat >= sizeof(VIDEOINFOHEADER);
    if (mt.formattype == FORMAT_VideoInfo2)
        return mt.cbFormat >= sizeof(VIDEOINFOHEADER2);
    // The size is tested twice: first for the plain header, so that wFormatTag can be read, then
    // for the longer one if the tag calls for it. An extensible block of 18 bytes fails.
    if (mt.formattype == FORMAT_WaveFormatEx) {
        if (mt.cbFormat < sizeof(WAVEFORMATEX))
            return false;
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        return wfx->wFormatTag != WAVE_FORMAT_EXTENSIBLE ||
               mt.cbFormat >= sizeof(WAVEFORMATEXTENSIBLE);
    }
    return false;
}

// The pointer leads into the type's own format block and lives no longer than that. A complete
// audio type gives nullptr as well.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& mt) {
    if (!FormatBlockComplete(mt))
        return nullptr;
    if (mt.formattype == FORMAT_VideoInfo2)
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
    if (mt.formattype == FORMAT_VideoInfo)
        return &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    return nullptr;
}

} // namespace velm_capture
