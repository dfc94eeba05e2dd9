// The audio capture filter: construction with the board choice and the timecode reader.
#include "audio.h"

using namespace velm_capture;

namespace {

constexpr WCHAR kFilter[] = u"CVelmAudioCapture";

} // namespace

// A filter whose constructor failed is still returned, with the failure in *phr, so the caller has
// to look at both.
CUnknown* WINAPI CVelmAudioCapture::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* filter = new (std::nothrow) CVelmAudioCapture(pUnk, phr);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

CVelmAudioCapture::CVelmAudioCapture(LPUNKNOWN pUnk, HRESULT* phr)
    : CSource(u"Velmora Capture Audio", pUnk, CLSID_VelmAudioCapture, phr) {
    // The count goes up before it is traced and the destructor traces it before taking it down, so
    // a lone filter shows 1 both times.
    TraceCount(kFilter, u"Constructor", ++g_nFilterInstances);
    m_pPin = new (std::nothrow) CVelmAudioStream(phr, this);
    if (!m_pPin) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    // A board without embedded audio still serves while another filter grabs audio.
    m_hGrabber = ChooseBoard(1, [](const ORVSDI_CameraStatus* status) {
        // A null status passes only through the second condition.
        return (status && (status->Flags & CAMERA_FLAG_AUDIO_PRESENT)) || AudioGrabRunning();
    });
    if (!m_hGrabber) {
        *phr = E_FAIL;
        return;
    }
    // CheckInput asks the board through these two fields, so they are filled in before any format
    // is set on the pin.
    m_pPin->m_hGrabber = m_hGrabber;
    m_pPin->m_nPort = 1;
    AM_MEDIA_TYPE* stored = nullptr;
    // The pin's current format is fed back through SetFormat. Its result is not looked at, so a
    // refused format does not fail the construction. The type from GetFormat is owned here and
    // freed after use.
    if (SUCCEEDED(m_pPin->GetFormat(&stored)) && stored) {
        m_pPin->SetFormat(stored);
        DeleteMediaType(stored);
    }
}

CVelmAudioCapture::~CVelmAudioCapture() {
    TraceCount(kFilter, u"Destructor", g_nFilterInstances.load());
    --g_nFilterInstances;
    // The pin leaves the process's list before the grabber goes.
    delete m_pPin;
    if (m_hGrabber)
        ORVSDI_Done(m_hGrabber);
}

STDMETHODIMP CVelmAudioCapture::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IAMTimecodeReader)
        return GetInterface(static_cast<IAMTimecodeReader*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CVelmAudioCapture::GetTCRMode(long, long* pValue) {
    if (!pValue)
        return E_POINTER;
    *pValue = 4513;
    return S_OK;
}

STDMETHODIMP CVelmAudioCapture::get_VITCLine(long* pLine) {
    if (!pLine)
        return E_POINTER;
    *pLine = 11;
    return S_OK;
}

STDMETHODIMP CVelmAudioCapture::GetTimecode(PTIMECODE_SAMPLE pTimecodeSample) {
    // The constructor can end without a pin, and the rate then falls back to 25.
    return FillTimecode(pTimecodeSample, 0, m_pPin ? m_pPin->Fps() : 25, false);
}
