// The video pin: construction, interfaces, connection and the allocator's size.
#include "video.h"

using namespace velm_capture;

namespace {

constexpr WCHAR kPin[] = u"CVelmStream";

} // namespace

CVelmStream::CVelmStream(HRESULT* phr, CVelmCapture* pParent)
    : CSourceStream(u"Velmora Capture Video", phr, pParent, u"Video Capture"), m_pParent(pParent) {
    Trace(kPin, u"Constructor");
}

CVelmStream::~CVelmStream() {
    Trace(kPin, u"Destructor");
}

STDMETHODIMP CVelmStream::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IKsPropertySet)
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CVelmStream::GetPages(CAUUID* pPages) {
    Trace(kPin, u"GetPages", u"start");
    if (!pPages)
        return E_POINTER;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) {
        pPages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pPages->cElems = 1;
    pPages->pElems[0] = CLSID_StreamConfigPropertyPage;
    Trace(kPin, u"GetPages", u"S_OK");
    return S_OK;
}

STDMETHODIMP CVelmStream::GetNumberOfCapabilities(int* piCount, int* piSize) {
    Trace(kPin, u"GetNumberOfCapabilities", u"start");
    if (!piCount || !piSize)
        return E_POINTER;
    *piCount = 4;
    *piSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    Trace(kPin, u"GetNumberOfCapabilities", u"S_OK");
    return S_OK;
}

STDMETHODIMP CVelmStream::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    Trace(kPin, u"Connect", u"start");
    CAutoLock lock(m_pFilter->pStateLock());
    if (IsConnected()) {
        Trace(kPin, u"Connect", u"VFW_E_ALREADY_CONNECTED");
        return VFW_E_ALREADY_CONNECTED;
    }
    if (!IsStopped() && !m_bCanReconnectWhenActive) {
        Trace(kPin, u"Connect", u"VFW_E_NOT_STOPPED");
        return VFW_E_NOT_STOPPED;
    }
    HRESULT hr = CSourceStream::Connect(pReceivePin, pmt);
    Trace(kPin, u"Connect", FAILED(hr) ? u"FAILED(hr)" : u"NOERROR");
    return hr;
}

HRESULT CVelmStream::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) {
    Trace(kPin, u"DecideBufferSize", u"start");
    if (!pAlloc || !pProperties)
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    if (pProperties->cBuffers == 0)
        pProperties->cBuffers = 2;
    pProperties->cbBuffer = LONG(m_mt.GetSampleSize());
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProperties, &actual);
    Trace(kPin, u"DecideBufferSize", FAILED(hr) ? u"FAILED(hr)" : u"S_OK");
    return hr;
}

ORVSDI_CameraData CVelmStream::CameraData() {
    std::lock_guard lock(m_cameraDataLock);
    return m_CameraData;
}
