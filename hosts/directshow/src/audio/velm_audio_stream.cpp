// The audio pin: construction into the process's pin list, interfaces, connection, the buffer
// and the bit-depth property.
#include "audio.h"
#include "audio_pins.h"

#include <control.h>

using namespace velm_capture;

namespace {

constexpr WCHAR kPin[] = u"CVelmAudioStream";
constexpr CCapturePin::Texts kTexts = {kPin, u"SetFormat", u"ReconnectPin->VFW_E_INVALIDMEDIATYPE",
                                       u"CheckMediaType", u"S_OK"};

} // namespace

// The 2 and the structure size agree with GetStreamCaps, which answers for indexes 0 and 1 and
// fills an AUDIO_STREAM_CONFIG_CAPS. Change them together.
CVelmAudioStream::CVelmAudioStream(HRESULT* phr, CVelmAudioCapture* pParent)
    : CCapturePin(u"Velmora Capture Audio", phr, pParent, u"Audio Capture", kTexts,
                  CLSID_VelmAudioPropertyPage, 2, sizeof(AUDIO_STREAM_CONFIG_CAPS)),
      m_pParent(pParent) {
    Trace(kPin, u"Constructor", u"start");
    AudioPins::Add(this);
    Trace(kPin, u"Constructor", u"end");
}

CVelmAudioStream::~CVelmAudioStream() {
    Trace(kPin, u"Destructor");
    // Pairs with the Add in the constructor, so the list keeps no pointer to a pin that is gone.
    AudioPins::Remove(this);
}

STDMETHODIMP CVelmAudioStream::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IVelmAudioPropertyPage)
        return GetInterface(static_cast<IVelmAudioPropertyPage*>(this), ppv);
    if (riid == IID_IAMBufferNegotiation)
        return GetInterface(static_cast<IAMBufferNegotiation*>(this), ppv);
    return CCapturePin::NonDelegatingQueryInterface(riid, ppv);
}

// One buffer of one whole block of the card (2,000 stereo samples).
HRESULT CVelmAudioStream::DecideBufferSize(IMemAllocator* pAlloc,
                                           ALLOCATOR_PROPERTIES* pProperties) {
    Trace(kPin, u"DecideBufferSize", u"start");
    if (!pAlloc || !pProperties)
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(m_mt.Format());
    pProperties->cBuffers = 1;
    // 2,000 samples take 8,000 bytes at a block align of 4 (16-bit stereo) and 12,000 at 6 (24-bit
    // stereo). Without a format block the 16-bit size is used.
    pProperties->cbBuffer = LONG(kAudioBlockSamples) * (wfx ? wfx->nBlockAlign : 4);
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProperties, &actual);
    Trace(kPin, u"DecideBufferSize", FAILED(hr) ? u"FAILED(hr)" : u"NOERROR");
    return hr;
}

// The suggestion is accepted but not kept; DecideBufferSize works out the count and size from the
// format alone.
STDMETHODIMP CVelmAudioStream::SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES*) {
    Trace(kPin, u"SuggestAllocatorProperties", u"S_OK");
    return S_OK;
}

STDMETHODIMP CVelmAudioStream::GetAllocatorProperties(ALLOCATOR_PROPERTIES* pprop) {
    Trace(kPin, u"GetAllocatorProperties", u"start");
    if (!pprop)
        return E_POINTER;
    if (!m_pAllocator)
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = m_pAllocator->GetProperties(pprop);
    if (SUCCEEDED(hr))
        Trace(kPin, u"GetAllocatorProperties", u"S_OK");
    return hr;
}

// The value is the format index, 0 for 16 bits and 1 for 24 bits, not a number of bits. The media
// type from GetFormat is only freed, and the answer comes from m_iAudioFormat.
STDMETHODIMP CVelmAudioStream::get_BitDepth(signed char* pVal) {
    if (!pVal)
        return E_POINTER;
    AM_MEDIA_TYPE* mt = nullptr;
    HRESULT hr = GetFormat(&mt);
    if (FAILED(hr))
        return hr;
    DeleteMediaType(mt);
    *pVal = static_cast<signed char>(m_iAudioFormat);
    return S_OK;
}

// Stops the graph around the format change and runs it again when it ran or was paused.
STDMETHODIMP CVelmAudioStream::put_BitDepth(signed char newVal) {
    Trace(kPin, u"put_BitDepth", u"start");
    IMediaControl* control = nullptr;
    // GetFilterGraph adds no reference, so only the control interface is released below. Without a
    // graph control stays null, and the format is set with no stop or run around it.
    if (IFilterGraph* graph = m_pFilter->GetFilterGraph()) {
        HRESULT hr = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        if (FAILED(hr)) {
            Trace(kPin, u"put_BitDepth", u"QueryInterface");
            return hr;
        }
    }
    // Read before Stop, which would change the answer. IsActive is true for a paused filter as
    // well as a running one.
    const bool was_active = m_pFilter->IsActive();
    if (was_active && control)
        control->Stop();
    CMediaType mt;
    HRESULT hr = NativeMediaType(newVal, &mt);
    // Tested against S_OK because an index of 2 or more returns VFW_S_NO_MORE_ITEMS, which
    // SUCCEEDED would let through with an empty type. That case and a negative index both become
    // VFW_E_INVALIDMEDIATYPE.
    if (hr == S_OK)
        hr = SetFormat(&mt);
    else
        hr = VFW_E_INVALIDMEDIATYPE;
    if (FAILED(hr)) {
        Trace(kPin, u"put_BitDepth", u"SetFormat");
        if (control)
            control->Release();
        return hr;
    }
    if (was_active && control)
        control->Run();
    if (control)
        control->Release();
    Trace(kPin, u"put_BitDepth", u"S_OK");
    return S_OK;
}
