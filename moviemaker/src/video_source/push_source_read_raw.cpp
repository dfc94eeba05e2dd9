// The filter's side: frame parameters, events and the caller's frames with drop counting.
#include "video_source.h"

#include "movie_log.h"

#include <cmath>

// Takes the caller's frames on the caller's thread, passes each to the pin as a borrowed pointer
// and works out how many went missing before it. InitParam2 prepares a recording by resetting the
// counters and setting frame length, geometry and events. AddFrame finds gaps by time and
// AddFrame2 by number; both end in CountAndStore, which feeds the pin's drop count. Storing a
// frame signals nothing, so frame ready must be signalled from outside afterwards. WithdrawBuffer
// takes back a frame not yet copied, and ReleaseFilterData ends the stream.
CUnknown* WINAPI CPushSourceReadRAW::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    HRESULT hr = S_OK;
    auto* filter = new (std::nothrow) CPushSourceReadRAW(pUnk, &hr);
    // The constructor shows a failed pin allocation only by a null m_pPin, so a filter without its
    // pin is destroyed here and never handed out.
    if (filter && !filter->m_pPin) {
        delete filter;
        filter = nullptr;
    }
    if (phr)
        *phr = filter ? S_OK : E_OUTOFMEMORY;
    return filter;
}

CPushSourceReadRAW::CPushSourceReadRAW(LPUNKNOWN pUnk, HRESULT* phr)
    : CSource(u"TalDSMovieWriter", pUnk, CLSID_PushSourceReadRAW, phr) {
    m_pPin = new (std::nothrow) CPushPinReadRAW(phr, this);
}

CPushSourceReadRAW::~CPushSourceReadRAW() {
    delete m_pPin;
}

STDMETHODIMP CPushSourceReadRAW::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMovie || riid == IID_IMovie2)
        return GetInterface(static_cast<IMovie2*>(this), ppv);
    if (riid == IID_IPendingBuffer)
        return GetInterface(static_cast<IPendingBuffer*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

// Trouble is reported as S_FALSE, which SUCCEEDED lets pass, so callers have to compare against
// it.
STDMETHODIMP CPushSourceReadRAW::InitParam2(UINT width, int height, double fps, UINT, UINT id) {
    if (!m_pPin) {
        MOVIE_ERROR(u"m_pPin == NULL");
        return S_FALSE;
    }
    // The unit is 100 nanoseconds and the fraction is cut off: 25 frames a second give 400000, 30
    // give 333333.
    double length = 10000000.0 / fps;
    CAutoLock lock(pStateLock());
    m_rtFrameLength = uint64_t(length);
    // The filter measures gaps with its own copy and the pin stamps samples with this one, so the
    // two must stay equal.
    m_pPin->m_rtFrameLength = LONGLONG(length);
    m_rtFirstFrame = 0;
    m_llLastFrameNumber = 0;
    m_bBreakFrame = 0;
    m_pPin->m_cFramesTotal = 0;
    m_pPin->m_cDrop = 0;
    m_pPin->m_iFrameNumber = 0;
    m_pPin->m_pData = nullptr;
    m_pPin->m_bWithdrawn = false;
    m_pPin->m_bStop = 0;
    // The pixel code from an earlier SetFrameData is kept; only the geometry changes.
    m_pPin->SetHeader(m_pPin->m_nPixelFormat, LONG(width), height);
    m_pPin->m_bTopDown = height < 0;
    struct Named {
        HANDLE* handle;
        const char* prefix;
        const char16_t* missing;
    } events[] = {
        {&m_pPin->m_hEventFrameReady, "Frame Ready", u"m_pPin->m_hEventFrameReady == NULL"},
        {&m_pPin->m_hEventBufferReady, "Buffer Ready", u"m_pPin->m_hEventBufferReady == NULL"},
        {&m_pPin->m_hEventBufferDone, "Buffer Done", u"m_pPin->m_hEventBufferDone == NULL"},
    };
    for (auto& e : events)
        if (!OpenNamedEventIfMissing(e.handle, e.prefix, id)) {
            MOVIE_ERROR(e.missing);
            return S_FALSE;
        }
    return S_OK;
}

STDMETHODIMP CPushSourceReadRAW::SetFrameData(const UINT* pixelFormat) {
    if (!pixelFormat)
        return E_POINTER;
    CAutoLock lock(pStateLock());
    const BITMAPINFOHEADER& h = m_pPin->m_pbmi->bmiHeader;
    // The stored height is already positive, so m_bTopDown stays as InitParam2 set it.
    m_pPin->SetHeader(*pixelFormat, h.biWidth, h.biHeight);
    return S_OK;
}

STDMETHODIMP CPushSourceReadRAW::SetEvents(HANDLE frameReady, HANDLE bufferReady,
                                           HANDLE bufferDone) {
    ReplaceEventHandle(&m_pPin->m_hEventFrameReady, frameReady);
    ReplaceEventHandle(&m_pPin->m_hEventBufferReady, bufferReady);
    ReplaceEventHandle(&m_pPin->m_hEventBufferDone, bufferDone);
    return S_OK;
}

STDMETHODIMP CPushSourceReadRAW::ReleaseFilterData() {
    // The flag goes before the event: the pin tests it right after waking and would otherwise take
    // the wake-up for a frame.
    m_pPin->m_bStop = 1;
    if (m_pPin->m_hEventFrameReady)
        SetEvent(m_pPin->m_hEventFrameReady);
    return S_OK;
}

STDMETHODIMP CPushSourceReadRAW::AddFrame(BYTE* frame, UINT size, LONGLONG time) {
    // An all-zero call is a pause marker, not a frame: the next gap found will not count as
    // dropped frames.
    if (!frame && size == 0 && time == 0) {
        m_bBreakFrame = 1;
        MOVIE_TRACE(u"CPushSourceReadRAW::AddFrame, BreakFrame -> Leave");
        return S_OK;
    }
    if (frame && size < m_pPin->m_pbmi->bmiHeader.biSizeImage)
        return E_INVALIDARG; // the copy reads a whole image
    uint64_t gap = 0;
    CPushPinReadRAW& pin = *m_pPin;
    if (pin.m_cFramesTotal == 0) {
        m_rtFirstFrame = time;
        MOVIE_TRACE(u"First frame");
    } else if (m_rtFrameLength > 0 && time >= m_rtFirstFrame) {
        uint64_t elapsed = uint64_t(time - m_rtFirstFrame);
        uint64_t expected = pin.m_cFramesTotal * m_rtFrameLength;
        uint64_t half = m_rtFrameLength / 2;
        // Lateness of up to half a frame is tolerated, and more is rounded to whole frames. At
        // 400000 a frame with 3 counted, 1200000 is expected; a frame at 2000000 passes the
        // 1400000 limit and gives (800000 + 200000) / 400000 = 2 missing.
        if (elapsed > expected + half)
            gap = (elapsed - expected + half) / m_rtFrameLength;
    }
    return CountAndStore(frame, gap);
}

STDMETHODIMP CPushSourceReadRAW::AddFrame2(BYTE* frame, UINT size, LONGLONG time,
                                           LONGLONG frameNumber) {
    if (!frame && size == 0 && time == 0 && frameNumber == 0) {
        m_bBreakFrame = 1;
        MOVIE_TRACE(u"CPushSourceReadRAW::AddFrame2, BreakFrame -> Leave");
        return S_OK;
    }
    if (frame && size < m_pPin->m_pbmi->bmiHeader.biSizeImage)
        return E_INVALIDARG; // the copy reads a whole image
    uint64_t gap = 0;
    if (m_pPin->m_cFramesTotal == 0) {
        m_rtFirstFrame = time;
        MOVIE_TRACE(u"First frame");
    } else if (frameNumber > m_llLastFrameNumber) {
        // A number not above the previous one is a restarted counter, not a gap.
        uint64_t step = uint64_t(frameNumber) - uint64_t(m_llLastFrameNumber);
        if (step >= 2)
            gap = step - 1;
    }
    m_llLastFrameNumber = frameNumber;
    return CountAndStore(frame, gap);
}

HRESULT CPushSourceReadRAW::CountAndStore(BYTE* frame, uint64_t gap) {
    CPushPinReadRAW& pin = *m_pPin;
    if (gap > 0) {
        pin.m_cFramesTotal += gap;
        pin.m_cDrop += gap;
        MOVIE_TRACE(u"Frame dropped: m_pPin->m_cDrop=%i", int(gap));
        // After a pause the gap stays in m_cFramesTotal, which keeps later time checks on
        // schedule, but leaves m_cDrop, so the recorded timeline closes over the pause.
        if (m_bBreakFrame) {
            pin.m_cDrop -= gap; // frames withdrawn earlier stay counted
            m_bBreakFrame = 0;
            MOVIE_TRACE(u"Break Frame! m_pPin->m_cDrop=0");
        }
    }
    pin.m_cFramesTotal += 1;
    if (!frame) {
        MOVIE_ERROR(u"pData == NULL");
        return S_FALSE;
    }
    CAutoLock lock(pStateLock());
    // Only the pointer is kept: the memory must stay valid until buffer done is signalled or
    // WithdrawBuffer takes the frame back.
    pin.m_pData = frame;
    return S_OK;
}

STDMETHODIMP CPushSourceReadRAW::WithdrawBuffer() {
    CAutoLock lock(pStateLock());
    if (!m_pPin->m_pData)
        return S_FALSE;
    m_pPin->m_pData = nullptr;
    // A zero wait tries to take the frame-ready signal back before the pin sees it. The pin
    // signalled buffer ready before it began to wait and will not repeat that while asleep, so it
    // is done here on its behalf.
    if (WaitForSingleObject(m_pPin->m_hEventFrameReady, 0) == WAIT_OBJECT_0)
        SetEvent(m_pPin->m_hEventBufferReady); // the pin never woke for it and still waits
    else
        m_pPin->m_bWithdrawn = true; // the pin woke for it: it drops the frame
    return S_OK;
}
