// The video capture filter: construction with the board choice, the timecode, dropped-frame and
// page interfaces.
#include "video.h"

using namespace velm_capture;

namespace {

constexpr WCHAR kFilter[] = u"CVelmCapture";

} // namespace

// A failure inside the constructor is reported through phr while the object is still returned; the
// base classes' factory deletes it when it sees the failed code.
CUnknown* WINAPI CVelmCapture::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* filter = new (std::nothrow) CVelmCapture(pUnk, phr);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

CVelmCapture::CVelmCapture(LPUNKNOWN pUnk, HRESULT* phr)
    : CSource(u"Velmora Capture Video", pUnk, CLSID_VelmCapture, phr) {
    // Counts this instance in before logging, so the first filter logs #1.
    TraceCount(kFilter, u"Constructor", ++g_nFilterInstances);
    m_pPin = new (std::nothrow) CVelmStream(phr, this);
    if (!m_pPin) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    // Takes a board only when its status is present and flagged as locked.
    m_hGrabber = ChooseBoard(0, [](const ORVSDI_CameraStatus* status) {
        return status && (status->Flags & CAMERA_FLAG_LOCKED);
    });
    if (!m_hGrabber) {
        *phr = E_FAIL;
        return;
    }
    // The pin works on the same handle but does not own it; the filter's destructor closes it.
    m_pPin->m_hGrabber = m_hGrabber;
    m_pPin->m_nPort = 0;
    // Starts from what the card holds now. Each put loads the whole record, so starting from
    // anything else would make the first put change unrelated fields too.
    if (ORVSDI_GetColorSpaceConverterParams(m_hGrabber, 0, &m_CSC) != ORVSDI_STATUS_OK)
        ORVSDI_GetDefaultColorSpaceConverterParams(&m_CSC, 0);
    // The stored format becomes the only one offered.
    AM_MEDIA_TYPE* stored = nullptr;
    if (SUCCEEDED(m_pPin->GetFormat(&stored)) && stored) {
        m_pPin->SetFormat(stored);
        DeleteMediaType(stored);
    }
}

CVelmCapture::~CVelmCapture() {
    // Logged before the decrement, so the number still includes this instance, as in the
    // constructor.
    TraceCount(kFilter, u"Destructor", g_nFilterInstances.load());
    --g_nFilterInstances;
    // The pin goes first because it holds a copy of the handle closed below. After a failed
    // construction either pointer may still be null.
    delete m_pPin;
    if (m_hGrabber)
        ORVSDI_Done(m_hGrabber);
}

// Each cast selects the base whose vtable matches the requested interface, and GetInterface adds
// the reference the caller must release. Other identifiers go to CSource.
STDMETHODIMP CVelmCapture::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IAMTimecodeReader)
        return GetInterface(static_cast<IAMTimecodeReader*>(this), ppv);
    if (riid == IID_IAMDroppedFrames)
        return GetInterface(static_cast<IAMDroppedFrames*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (riid == IID_IVelmStreamPropCSC)
        return GetInterface(static_cast<IVelmStreamPropCSC*>(this), ppv);
    if (riid == IID_IVelmStreamPropRGBGainOffset)
        return GetInterface(static_cast<IVelmStreamPropRGBGainOffset*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CVelmCapture::GetPages(CAUUID* pPages) {
    if (!pPages)
        return E_POINTER;
    // The array comes from the COM task allocator because the caller frees it with CoTaskMemFree.
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(2 * sizeof(GUID)));
    if (!pPages->pElems) {
        pPages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pPages->cElems = 2;
    pPages->pElems[0] = CLSID_VelmStreamPropCSC;
    pPages->pElems[1] = CLSID_VelmStreamPropRGB;
    return S_OK;
}

STDMETHODIMP CVelmCapture::GetTCRMode(long, long* pValue) {
    if (!pValue)
        return E_POINTER;
    *pValue = 4513;
    return S_OK;
}

STDMETHODIMP CVelmCapture::get_VITCLine(long* pLine) {
    if (!pLine)
        return E_POINTER;
    *pLine = 11;
    return S_OK;
}

STDMETHODIMP CVelmCapture::GetTimecode(PTIMECODE_SAMPLE pTimecodeSample) {
    // Uses the total that a new grab does not reset, so the timecode runs on across stop and
    // start. FillTimecode does the null check.
    return FillTimecode(pTimecodeSample, m_pPin->TotalFrames(), m_pPin->Fps(), true);
}

STDMETHODIMP CVelmCapture::GetNumDropped(long* plDropped) {
    if (!plDropped)
        return E_POINTER;
    ORVSDI_GrabStat stat{};
    if (m_pPin->IsConnected() && ORVSDI_GetGrabStat(m_hGrabber, 0, &stat) == ORVSDI_STATUS_OK)
        *plDropped = long(stat.DropCount);
    return S_OK;
}

STDMETHODIMP CVelmCapture::GetNumNotDropped(long* plNotDropped) {
    if (!plNotDropped)
        return E_POINTER;
    if (m_pPin->IsConnected())
        *plNotDropped = long(m_pPin->FramesDelivered());
    return S_OK;
}

STDMETHODIMP CVelmCapture::GetAverageFrameSize(long* plAverageSize) {
    if (!plAverageSize)
        return E_POINTER;
    if (!m_pPin->IsConnected())
        return S_OK;
    AM_MEDIA_TYPE* mt = nullptr;
    // The answer is the sample size of the pin's format, not a measured average. GetFormat
    // allocates the type, so it is freed here.
    if (SUCCEEDED(m_pPin->GetFormat(&mt)) && mt) {
        *plAverageSize = long(mt->lSampleSize);
        DeleteMediaType(mt);
    }
    return S_OK;
}
