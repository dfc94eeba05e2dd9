/*
 * Implements the sending half of a pin connection. Connecting first obtains the peer's
 * IMemInputPin, then agrees on an allocator with it; BreakConnect undoes both. Samples travel
 * through m_pInputPin, while end of stream, flushes and new segments go through the connected
 * IPin. Active and Inactive commit and decommit the agreed allocator, so buffers can be had only
 * in between.
 */
#include "allocator_refs.h"
#include "streams/filter.h"

#include <initializer_list>

CBaseOutputPin::CBaseOutputPin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                               HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
    BreakConnect();
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin) {
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    // The reference gained here is kept in m_pInputPin for the whole connection and released by
    // BreakConnect.
    hr = pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    return FAILED(hr) ? VFW_E_NO_TRANSPORT : NOERROR;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
    return DecideAllocator(m_pInputPin, &m_pAllocator);
}

HRESULT CBaseOutputPin::BreakConnect() {
    HRESULT hr = decommit_and_release(m_pAllocator);
    if (FAILED(hr))
        return hr;
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    return NOERROR;
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    *ppAlloc = nullptr;
    // Zeroed first, so a pin that fills in nothing simply states no requirements.
    ALLOCATOR_PROPERTIES props{};
    pPin->GetAllocatorRequirements(&props);
    if (props.cbAlign == 0)
        props.cbAlign = 1;
    // The input pin's allocator first, then one of ours.
    HRESULT hr = E_FAIL;
    // Each pass must get an allocator, size its buffers and have the input pin accept it. If the
    // peer's allocator fails at any of these steps it is released and the second pass repeats them
    // with our own. The error returned is that of the second pass.
    for (bool ours : {false, true}) {
        hr = ours ? InitAllocator(ppAlloc) : pPin->GetAllocator(ppAlloc);
        if (SUCCEEDED(hr))
            hr = DecideBufferSize(*ppAlloc, &props);
        if (SUCCEEDED(hr))
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
        if (SUCCEEDED(hr))
            return NOERROR;
        release_allocator(*ppAlloc);
    }
    return hr;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc) {
    HRESULT hr = S_OK;
    auto* allocator = new CMemAllocator(u"Allocator", nullptr, &hr);
    // This reference belongs to the caller. It is handed out even when the constructor reported an
    // error, so DecideAllocator can release the object.
    allocator->NonDelegatingAddRef();
    *ppAlloc = allocator;
    return hr;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags) {
    if (!m_pAllocator)
        return E_NOINTERFACE;
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample) {
    if (!m_pInputPin)
        return VFW_E_NOT_CONNECTED;
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                          double dRate) {
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->NewSegment(tStart, tStop, dRate);
}

HRESULT CBaseOutputPin::Active() {
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
    m_bRunTimeError = false;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    // Decommitting also makes a GetBuffer call that is waiting for a free sample return with an
    // error.
    return m_pAllocator->Decommit();
}
