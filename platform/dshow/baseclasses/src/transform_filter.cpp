/*
 * Implements a filter with one input and one output that copies each sample into a new buffer.
 * Receive gets an output sample with the input's properties, lets Transform fill it and delivers
 * it downstream. Pause and Stop bracket this with StartStreaming and StopStreaming, and cope with
 * unconnected pins without calling either. Where both locks are needed, the filter lock is taken
 * before the receive lock, and new code must keep that order.
 */
#include "streams/transform.h"

#include <string_view>

CTransformFilter::CTransformFilter(LPCWSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid) {}

CTransformFilter::~CTransformFilter() {
    delete m_pOutput; // first: it holds the downstream pin
    delete m_pInput;
}

CTransformInputPin* CTransformFilter::NewInputPin(HRESULT* phr) {
    return new CTransformInputPin(u"Transform input pin", this, phr, u"Input");
}

CTransformOutputPin* CTransformFilter::NewOutputPin(HRESULT* phr) {
    return new CTransformOutputPin(u"Transform output pin", this, phr, u"Output");
}

CBasePin* CTransformFilter::GetPin(int n) {
    // Both pins are created together on first use, so testing the input alone is enough. Stop and
    // Pause call GetPin(0) for this effect before they touch the pins.
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = NewInputPin(&hr);
        m_pOutput = NewOutputPin(&hr);
    }
    switch (n) {
    case 0:
        return m_pInput;
    case 1:
        return m_pOutput;
    default:
        return nullptr;
    }
}

STDMETHODIMP CTransformFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* pin = GetPin(i);
        if (std::u16string_view(pin->Name()) == Id)
            return GetInterface(static_cast<IPin*>(pin), reinterpret_cast<void**>(ppPin));
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CTransformFilter::Stop() {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return NOERROR;
    GetPin(0);
    if (!m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
        return NOERROR;
    }
    // The input refuses samples from here on, so the receive lock is soon free.
    m_pInput->Inactive();
    CAutoLock receive(&m_csReceive);
    // Done under the receive lock, so no sample is still being processed when the output's
    // allocator is decommitted and streaming stops.
    m_pOutput->Inactive();
    HRESULT hr = StopStreaming();
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
    }
    return hr;
}

STDMETHODIMP CTransformFilter::Pause() {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Paused)
        return NOERROR;
    GetPin(0);
    if (!m_pInput->IsConnected()) {
        // Nothing will come in: the downstream filter gets its end of stream now.
        if (m_pOutput->IsConnected() && !m_bEOSDelivered) {
            // The flag keeps repeated pauses from sending a second end of stream; Stop clears it
            // for the next start.
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = true;
        }
        m_State = State_Paused;
        return NOERROR;
    }
    if (!m_pOutput->IsConnected()) {
        m_State = State_Paused;
        return NOERROR;
    }
    HRESULT hr = NOERROR;
    // Only a start from the stopped state needs StartStreaming; coming back from running,
    // streaming is already set up. It precedes the base class's Pause, which activates the pins
    // and lets samples flow.
    if (m_State == State_Stopped) {
        CAutoLock receive(&m_csReceive);
        hr = StartStreaming();
    }
    if (SUCCEEDED(hr))
        hr = CBaseFilter::Pause();
    m_bSampleSkipped = false;
    return hr;
}

HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) {
    return E_UNEXPECTED;
}

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* pSample,
                                                 IMediaSample** ppOutSample) {
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT timed = pSample->GetTime(&start, &stop);
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, SUCCEEDED(timed) ? &start : nullptr,
                                              SUCCEEDED(timed) ? &stop : nullptr, 0);
    if (FAILED(hr))
        return hr;
    // VFW_S_NO_STOP_TIME is a success code, so the start time is still copied but the stop time is
    // left out.
    if (SUCCEEDED(timed))
        out->SetTime(&start, timed == VFW_S_NO_STOP_TIME ? nullptr : &stop);
    LONGLONG mstart = 0, mstop = 0;
    if (pSample->GetMediaTime(&mstart, &mstop) == S_OK)
        out->SetMediaTime(&mstart, &mstop);
    out->SetSyncPoint(pSample->IsSyncPoint() == S_OK);
    out->SetPreroll(pSample->IsPreroll() == S_OK);
    // A dropped sample leaves a gap: if sample 1 is skipped, sample 2 is marked discontinuous, and
    // sample 3 only if its own input is.
    out->SetDiscontinuity(pSample->IsDiscontinuity() == S_OK || m_bSampleSkipped);
    m_bSampleSkipped = false;
    *ppOutSample = out;
    return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample* pSample) {
    IMediaSample* out = nullptr;
    HRESULT hr = InitializeOutputSample(pSample, &out);
    if (FAILED(hr))
        return hr;
    hr = Transform(pSample, out);
    if (hr == S_OK)
        hr = m_pOutput->Deliver(out);
    else if (hr == S_FALSE) {
        // S_FALSE from Transform means drop this sample without an error, so upstream sees success
        // and keeps sending.
        m_bSampleSkipped = true;
        hr = NOERROR;
    }
    // Reached on every outcome after allocation, so the buffer goes back to its allocator unless
    // downstream kept a reference.
    out->Release();
    return hr;
}

// Passes the end on at once because this class holds no samples back. A derived filter that does
// must deliver them first.
HRESULT CTransformFilter::EndOfStream() {
    return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() {
    return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush() {
    return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    return m_pOutput->DeliverNewSegment(tStart, tStop, dRate);
}
