// The video pin's four native types from the board's input, its capabilities and the format
// index SetFormat stores.
#include "video.h"

#include <cstring>

using namespace velm_capture;

namespace {

constexpr WCHAR kPin[] = u"CVelmStream";

// The defaults stand for an input whose status reports no width: 1280 by 720, 60 frames,
// progressive.
struct Geometry {
    LONG width = 1280, height = 720;
    int rate = 60;
    bool interlaced = false;
    DWORD standard = 0;
};

// The status starts zeroed and the call's result is not checked, so a call that fills in nothing
// leaves a width of 0 and the defaults of Geometry come back.
Geometry InputGeometry(ORVSDI_HGRABBER grabber, BYTE port) {
    ORVSDI_CameraStatus status{};
    ORVSDI_GetCameraStatus(grabber, port, &status);
    Geometry g;
    g.standard = status.Standard;
    // Width decides for height, rate and interlacing together, so reported and default values are
    // not mixed. The standard is copied either way.
    if (status.Width != 0) {
        g.width = status.Width;
        g.height = status.Height;
        g.rate = status.Rate;
        g.interlaced = status.Mode == CAMERA_MODE_INTERLACED;
    }
    return g;
}

// X:Y with the smallest X from 2 up that makes X * height / width whole.
std::pair<DWORD, DWORD> PictureAspect(LONG width, LONG height) {
    // A square picture has to leave here, because the search starts at 2 and would answer 2:2.
    if (width == height)
        return {1, 1};
    // For 1920x1080 the first n that divides evenly is 16: 16 * 1080 / 1920 = 9, so the ratio is
    // 16:9. The product is formed in 64 bits to keep large sizes from overflowing.
    for (LONG n = 2; n <= width; ++n)
        if ((int64_t(n) * height) % width == 0)
            return {DWORD(n), DWORD(int64_t(n) * height / width)};
    // With a width of 2 or more the loop returns at n == width at the latest, so only smaller
    // widths get here.
    return {DWORD(width), DWORD(height)};
}

// The table order is the type index used by SetFormat's stored value and by FillHeader's tables,
// so all three must change together. The position is not checked here; callers pass 0 to 3.
const GUID& SubtypeOf(int position) {
    static const GUID* const subtypes[] = {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB24,
                                           &MEDIASUBTYPE_UYVY, &MEDIASUBTYPE_RGB32};
    return *subtypes[position];
}

void FillHeader(BITMAPINFOHEADER& bih, int position, const Geometry& g) {
    static const WORD bits[] = {16, 24, 16, 32};
    static const DWORD compression[] = {MAKEFOURCC('Y', 'U', 'Y', '2'), BI_RGB,
                                        MAKEFOURCC('U', 'Y', 'V', 'Y'), BI_RGB};
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = g.width;
    bih.biHeight = g.height;
    bih.biPlanes = 1;
    bih.biBitCount = bits[position];
    bih.biCompression = compression[position];
    // DWORD-aligned rows, also for the packed YUV types.
    bih.biSizeImage = DWORD(((g.width * bih.biBitCount + 31) / 32) * 4 * g.height);
}

// The common fields of VIDEOINFOHEADER and VIDEOINFOHEADER2.
template <class Header> void FillTiming(Header& vih, int fps, int divisor) {
    // The size is widened first, so the product is complete before the division and only the
    // result is narrowed to DWORD. FillHeader must have run, since biSizeImage is read here.
    vih.dwBitRate = DWORD(uint64_t(vih.bmiHeader.biSizeImage) * fps * 8 / divisor);
    // For an interlaced input fps counts fields: 50 with divisor 2 is 25 frames and 400000 units
    // of 100 ns. The division can give 0, for 1 field and divisor 2, and the frame time is then 0.
    const int rate = fps / divisor;
    vih.AvgTimePerFrame = rate > 0 ? 10000000 / rate : 0;
}

} // namespace

// Builds the type from the input as it is at the moment of the call, so the same position can give
// another size once the signal changes. A position past 3 returns a success code with pmt
// untouched; a caller testing only FAILED has to check the range itself, as GetStreamCaps does.
HRESULT CVelmStream::NativeMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition > 3)
        return VFW_S_NO_MORE_ITEMS;
    if (iPosition < 0)
        return E_INVALIDARG;
    CAutoLock lock(m_pFilter->pStateLock());
    if (!pmt)
        return E_POINTER;
    const Geometry g = InputGeometry(m_hGrabber, m_nPort);
    // A status with a width but a rate of 0 counts as 25. Standard 16 then overrides whatever rate
    // was found.
    int fps = g.rate ? g.rate : 25;
    if (g.standard == 16)
        fps = 24;
    const int divisor = g.interlaced ? 2 : 1;
    // A type used before keeps no format block of its own.
    pmt->ResetFormatBuffer();
    // InitMediaType clears the whole structure, pbFormat included, without freeing anything, so
    // the reset has to come first or the old block would leak.
    pmt->InitMediaType();
    if (iPosition < 2) {
        auto* vih =
            reinterpret_cast<VIDEOINFOHEADER*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!vih)
            return E_OUTOFMEMORY;
        // The allocated block is not cleared by itself. Zeroing it leaves the source and target
        // rectangles empty for the first two types, while the other two fill them in.
        std::memset(vih, 0, sizeof(*vih));
        FillHeader(vih->bmiHeader, iPosition, g);
        FillTiming(*vih, fps, divisor);
        pmt->SetFormatType(&FORMAT_VideoInfo);
    } else {
        auto* vih =
            reinterpret_cast<VIDEOINFOHEADER2*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        if (!vih)
            return E_OUTOFMEMORY;
        std::memset(vih, 0, sizeof(*vih));
        FillHeader(vih->bmiHeader, iPosition, g);
        FillTiming(*vih, fps, divisor);
        vih->rcSource = {0, 0, g.width, g.height};
        vih->rcTarget = vih->rcSource;
        vih->dwInterlaceFlags = g.interlaced ? AMINTERLACE_IsInterlaced : 0;
        std::tie(vih->dwPictAspectRatioX, vih->dwPictAspectRatioY) =
            PictureAspect(g.width, g.height);
        pmt->SetFormatType(&FORMAT_VideoInfo2);
    }
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(&SubtypeOf(iPosition));
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSampleSize(BitmapHeaderOf(*pmt)->biSizeImage);
    return S_OK;
}

// Turns a stored type back into its position. Depths of 24 and 32 name one position each; 16 bits
// fits both 0 and 2, which differ in the kind of format block. Any other depth is kept as 0.
void CVelmStream::FormatStored(const CMediaType& mt) {
    DWORD index = 0;
    switch (BitmapHeaderOf(mt)->biBitCount) {
    case 16:
        index = mt.formattype == FORMAT_VideoInfo ? 0 : 2;
        break;
    case 24:
        index = 1;
        break;
    case 32:
        index = 3;
        break;
    default:
        break;
    }
    m_iVideoFormat = index;
    WriteFormatValue(u"VideoFormat", index);
}

// The 3 is the highest valid index: a registry value above it, such as 7, is read as 0. The member
// is refreshed on each call, so the registry wins over what was held before.
int CVelmStream::StoredIndex() {
    m_iVideoFormat = ReadFormatValue(u"VideoFormat", 3);
    return int(m_iVideoFormat.load());
}

STDMETHODIMP CVelmStream::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
    Trace(kPin, u"GetStreamCaps", u"start");
    // The range is tested before the pointers, so a caller counting upwards gets S_FALSE at 4 even
    // with null arguments.
    if (iIndex > 3)
        return S_FALSE;
    if (iIndex < 0)
        return E_INVALIDARG;
    if (!ppmt || !pSCC)
        return E_POINTER;
    CMediaType mt;
    HRESULT hr = NativeMediaType(iIndex, &mt);
    if (FAILED(hr)) {
        Trace(kPin, u"GetStreamCaps", u"FAILED(hr)");
        return hr;
    }
    // The caller owns the copy and frees it with DeleteMediaType; mt keeps its own block, which is
    // still read below.
    hr = NewMediaTypeCopy(mt, ppmt);
    if (FAILED(hr))
        return hr;
    auto* caps = reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(pSCC);
    std::memset(caps, 0, sizeof(*caps));
    const BITMAPINFOHEADER* bih = BitmapHeaderOf(mt);
    const SIZE size = {bih->biWidth, bih->biHeight};
    caps->guid = mt.formattype;
    // Minimum and maximum are equal throughout, which tells the application that the pin neither
    // crops nor scales. The fields not set here stay 0 from the memset.
    caps->InputSize = caps->MinCroppingSize = caps->MaxCroppingSize = size;
    caps->MinOutputSize = caps->MaxOutputSize = size;
    const REFERENCE_TIME frame =
        mt.formattype == FORMAT_VideoInfo2
            ? reinterpret_cast<VIDEOINFOHEADER2*>(mt.pbFormat)->AvgTimePerFrame
            : reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame;
    caps->MinFrameInterval = caps->MaxFrameInterval = frame;
    Trace(kPin, u"GetStreamCaps", u"S_OK");
    return S_OK;
}
