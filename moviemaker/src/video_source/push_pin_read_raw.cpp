// The pin's side: the video media type, the stream configuration and the streaming thread's
// copy of each frame.
#include "video_source.h"

#include "movie_log.h"

#include <cstring>

namespace {

// Describes one video format and turns the frame pointer lent by the caller into a timed media
// sample. SetHeader keeps the current geometry in m_pbmi, and the offered type, the capabilities
// and the copy are drawn from it. FillBuffer runs on the streaming thread: it signals buffer
// ready, waits for frame ready, copies under the filter's state lock and signals buffer done,
// after which the caller's memory is no longer read. Drops counted by the filter come out as jumps
// in the sample times.
RGBQUAD g_GreyPalette[256];

struct PixelLayout {
    WORD bits;
    DWORD compression;
    DWORD colours;
    const GUID* subtype;
};

// The code is an index, so the order of the rows is part of the interface: 0 is RGB24, 1 RGB32, 2
// RGB8 and 3 YUY2. A code beyond them, say 7, falls back to RGB24.
const PixelLayout& LayoutOf(UINT code) {
    static const PixelLayout layouts[] = {
        {24, BI_RGB, 0, &MEDIASUBTYPE_RGB24},
        {32, BI_RGB, 0, &MEDIASUBTYPE_RGB32},
        {8, BI_RGB, 256, &MEDIASUBTYPE_RGB8},
        {16, MAKEFOURCC('Y', 'U', 'Y', '2'), 0, &MEDIASUBTYPE_YUY2},
    };
    return layouts[code < 4 ? code : 0];
}

// Rows are padded to whole 32-bit words: 501 pixels of 24 bits are 1503 bytes, so the row takes
// 1504.
DWORD RowBytes(const BITMAPINFOHEADER& h) {
    return WIDTHBYTES(DWORD(h.biWidth) * h.biBitCount);
}

} // namespace

CPushPinReadRAW::CPushPinReadRAW(HRESULT* phr, CPushSourceReadRAW* pFilter)
    : CSourceStream(u"CPushPinReadRAW", phr, pFilter, u"Out"), m_pSourceFilter(pFilter) {
    m_pbmi = static_cast<BITMAPINFO*>(calloc(1, sizeof(BITMAPINFO)));
    // Gives the pin a valid type to offer before InitParam2 brings the real geometry: 500 pixels
    // of RGB24 make a 1500-byte row and a 750000-byte image.
    SetHeader(0, 500, 500);
    for (int i = 0; i < 256; ++i)
        g_GreyPalette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
}

CPushPinReadRAW::~CPushPinReadRAW() {
    free(m_pbmi);
    CloseEventHandle(&m_hEventFrameReady);
    CloseEventHandle(&m_hEventBufferReady);
    CloseEventHandle(&m_hEventBufferDone);
}

// Takes no lock itself; InitParam2 and SetFrameData call it with the state lock held. The sign of
// the height is dropped here, so the row direction has to be kept separately in m_bTopDown.
void CPushPinReadRAW::SetHeader(UINT pixelFormat, LONG width, LONG height) {
    const PixelLayout& layout = LayoutOf(pixelFormat);
    m_nPixelFormat = pixelFormat;
    BITMAPINFOHEADER& h = m_pbmi->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height < 0 ? -height : height;
    h.biPlanes = 1;
    h.biBitCount = layout.bits;
    h.biCompression = layout.compression;
    h.biClrUsed = h.biClrImportant = layout.colours;
    // Comes last because RowBytes reads the width and depth set above. AddFrame checks the
    // caller's size against this value, and CopyFrame relies on it.
    h.biSizeImage = RowBytes(h) * DWORD(h.biHeight);
}

STDMETHODIMP CPushPinReadRAW::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IKsPropertySet)
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CPushPinReadRAW::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pSourceFilter->pStateLock());
    auto* vi = reinterpret_cast<VIDEOINFO*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFO)));
    if (!vi)
        return E_OUTOFMEMORY;
    memset(vi, 0, sizeof(VIDEOINFO));
    const BITMAPINFOHEADER& h = m_pbmi->bmiHeader;
    vi->AvgTimePerFrame = m_rtFrameLength;
    vi->bmiHeader = h;
    vi->bmiHeader.biXPelsPerMeter = vi->bmiHeader.biYPelsPerMeter = 0;
    // An 8-bit image holds only palette indices, so the type must carry the colours: index 128
    // becomes the grey 128, 128, 128.
    if (h.biBitCount == 8)
        memcpy(vi->bmiColors, g_GreyPalette, sizeof(g_GreyPalette));
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetFormatType(&FORMAT_VideoInfo);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSubtype(LayoutOf(m_nPixelFormat).subtype);
    pmt->SetSampleSize(h.biSizeImage);
    return S_OK;
}

HRESULT CPushPinReadRAW::CheckMediaType(const CMediaType* pmt) {
    return CheckOfferedType(*this, pmt);
}

HRESULT CPushPinReadRAW::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) {
    if (!pAlloc || !pProps)
        return E_POINTER;
    CAutoLock lock(m_pSourceFilter->pStateLock());
    auto* vi = reinterpret_cast<const VIDEOINFOHEADER*>(m_mt.Format());
    pProps->cBuffers = 1;
    // The size follows the agreed type, not m_pbmi; a type without a format block falls back on
    // its sample size.
    pProps->cbBuffer = vi ? LONG(vi->bmiHeader.biSizeImage) : LONG(m_mt.GetSampleSize());
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProps, &actual);
    if (FAILED(hr)) {
        MOVIE_ERROR(u"pAlloc->SetProperties(pProperties,&Actual) failed");
        return hr;
    }
    // SetProperties can succeed with less than was asked. CopyFrame counts on room for a whole
    // image, so a smaller buffer ends the negotiation here.
    if (actual.cbBuffer < pProps->cbBuffer) {
        MOVIE_ERROR(u"Actual.cbBuffer < pProperties->cbBuffer");
        return E_FAIL;
    }
    return S_OK;
}

// Needs the state lock held and m_pData set. Top-down input is turned over row by row: with three
// rows, output row 0 comes from input row 2, row 1 from row 1 and row 2 from row 0.
void CPushPinReadRAW::CopyFrame(BYTE* dst) {
    const BITMAPINFOHEADER& h = m_pbmi->bmiHeader;
    if (!m_bTopDown) {
        memcpy(dst, m_pData, h.biSizeImage);
        return;
    }
    DWORD row = RowBytes(h);
    for (LONG y = 0; y < h.biHeight; ++y)
        memcpy(dst + size_t(y) * row, m_pData + size_t(h.biHeight - 1 - y) * row, row);
}

HRESULT CPushPinReadRAW::FillBuffer(IMediaSample* pSample) {
    if (!pSample) {
        SetEvent(m_hEventBufferReady);
        SetEvent(m_hEventBufferDone);
        MOVIE_LOG(TL_SEVERITY_WARNING, u"pSample==NULL");
        return S_OK;
    }
    for (;;) {
        SetEvent(m_hEventBufferReady);
        // The wait has no limit, so ending the stream takes both steps of ReleaseFilterData: the
        // stop flag and this event.
        WaitForSingleObject(m_hEventFrameReady, INFINITE);
        if (m_bStop) {
            SetEvent(m_hEventBufferDone);
            // S_FALSE makes the base class's streaming loop end the stream instead of delivering a
            // sample.
            return S_FALSE;
        }
        // The sample is the pin's own: its buffer is found before the lock, which a caller
        // giving up on its frame takes.
        BYTE* dst = nullptr;
        const bool writable = SUCCEEDED(pSample->GetPointer(&dst));
        CAutoLock lock(m_pSourceFilter->pStateLock());
        // Tested under the lock that WithdrawBuffer takes, so a withdrawal falls either wholly
        // before the copy or wholly after it, when m_pData is already null.
        if (m_bWithdrawn) {
            // The caller gave up on this frame: it is not delivered and counts as missing.
            m_bWithdrawn = false;
            ++m_cDrop;
            continue;
        }
        if (writable) {
            pSample->SetActualDataLength(LONG(m_pbmi->bmiHeader.biSizeImage));
            if (m_pData)
                CopyFrame(dst);
        }
        m_pData = nullptr;
        SetEvent(m_hEventBufferDone);
        bool gap = m_cDrop != 0;
        // Missing frames move the number forward, so the picture after a gap keeps its true time.
        // With number 5 due and 2 drops, this sample becomes number 7, and at 400000 units a frame
        // it starts at 2800000.
        m_iFrameNumber += int64_t(m_cDrop);
        m_cDrop = 0;
        pSample->SetDiscontinuity(gap);
        pSample->SetSyncPoint(!gap);
        REFERENCE_TIME start = m_iFrameNumber * m_rtFrameLength;
        REFERENCE_TIME stop = start + m_rtFrameLength;
        pSample->SetTime(&start, &stop);
        ++m_iFrameNumber;
        return S_OK;
    }
}

STDMETHODIMP CPushPinReadRAW::GetNumberOfCapabilities(int* piCount, int* piSize) {
    if (!piCount || !piSize)
        return E_POINTER;
    *piCount = 2;
    *piSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

// Index 0 returns the offered type and index 1 an empty one; the capabilities are filled from the
// same header for both.
STDMETHODIMP CPushPinReadRAW::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
    if (iIndex > 1)
        return S_FALSE;
    if (!ppmt || !pSCC)
        return E_POINTER;
    CMediaType mt;
    if (iIndex == 0)
        GetMediaType(0, &mt);
    HRESULT hr = NewMediaTypeCopy(mt, ppmt);
    if (FAILED(hr))
        return hr;
    auto* caps = reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(pSCC);
    memset(caps, 0, sizeof(*caps));
    caps->guid = FORMAT_VideoInfo;
    const BITMAPINFOHEADER& h = m_pbmi->bmiHeader;
    // The smallest and largest sizes are equal, as are the intervals below: the caller sets the
    // geometry and rate through InitParam2, not by choosing from a range.
    caps->InputSize = caps->MinCroppingSize = caps->MaxCroppingSize = SIZE{h.biWidth, h.biHeight};
    caps->MinFrameInterval = caps->MaxFrameInterval = m_rtFrameLength;
    return S_OK;
}

STDMETHODIMP CPushPinReadRAW::SetFormat(AM_MEDIA_TYPE* pmt) {
    return SetStreamFormat(*this, *m_pSourceFilter, pmt,
                           [this](const CMediaType& mt) { m_mt = mt; });
}

STDMETHODIMP CPushPinReadRAW::GetFormat(AM_MEDIA_TYPE** ppmt) {
    return GetStreamFormat(*this, *m_pSourceFilter, ppmt);
}
