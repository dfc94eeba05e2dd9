// The video pin: construction and the allocator's size.
#include "video.h"

using namespace velm_capture;

namespace {

constexpr WCHAR kPin[] = u"CVelmStream";
// Names that the shared pin base gets for this pin's trace lines.
constexpr CCapturePin::Texts kTexts = {kPin, u"setFormat", u"VFW_E_INVALIDMEDIATYPE",
                                       u"GetMediaType", u"NOERROR"};

} // namespace

CVelmStream::CVelmStream(HRESULT* phr, CVelmCapture* pParent)
    : CCapturePin(u"Velmora Capture Video", phr, pParent, u"Video Capture", kTexts,
                  CLSID_StreamConfigPropertyPage, 4, sizeof(VIDEO_STREAM_CONFIG_CAPS)),
      m_pParent(pParent) {
    Trace(kPin, u"Constructor");
}

CVelmStream::~CVelmStream() {
    Trace(kPin, u"Destructor");
}

HRESULT CVelmStream::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) {
    Trace(kPin, u"DecideBufferSize", u"start");
    if (!pAlloc || !pProperties)
        return E_POINTER;
    // The filter lock keeps the media type from changing under a pause or stop while the size is
    // read.
    CAutoLock lock(m_pFilter->pStateLock());
    // A count requested by the downstream pin is kept; two is only the fallback for zero.
    if (pProperties->cBuffers == 0)
        pProperties->cBuffers = 2;
    // The size follows the agreed media type, so the type must be set before the allocator is
    // negotiated.
    pProperties->cbBuffer = LONG(m_mt.GetSampleSize());
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProperties, &actual);
    Trace(kPin, u"DecideBufferSize", FAILED(hr) ? u"FAILED(hr)" : u"S_OK");
    return hr;
}

ORVSDI_CameraData CVelmStream::CameraData() {
    // StartVideoGrab rewrites the record under the same mutex, so the copy is never half old and
    // half new. AutoWB can then hand its own copy to the SDK.
    std::lock_guard lock(m_cameraDataLock);
    return m_CameraData;
}
