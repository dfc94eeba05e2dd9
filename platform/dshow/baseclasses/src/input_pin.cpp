/*
 * Adds the receiving side of sample transport to a pin: agreeing on an allocator and deciding
 * whether samples may be accepted. The allocator comes from GetAllocator or is replaced by
 * NotifyAllocator, and the pin holds one reference to it until BreakConnect or the destructor.
 * Receive relies on CheckStreaming, which combines the connection, the filter state and the flush
 * and error flags. Stopping decommits the allocator but keeps it for the next start.
 */
#include "allocator_refs.h"
#include "streams/filter.h"

CBaseInputPin::CBaseInputPin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                             HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
    if (m_pAllocator)
        m_pAllocator->Release();
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMemInputPin)
        return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_pAllocator) {
        HRESULT hr = S_OK;
        auto* allocator = new CMemAllocator(u"Allocator", nullptr, &hr);
        // A new object starts with a count of zero, so this is the pin's own reference. The AddRef
        // below is the caller's.
        allocator->NonDelegatingAddRef();
        m_pAllocator = allocator;
    }
    m_pAllocator->AddRef();
    *ppAllocator = m_pAllocator;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (!pAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // Referenced before the old one is released, since the upstream pin may pass back the very
    // allocator GetAllocator gave it.
    pAllocator->AddRef();
    if (m_pAllocator)
        m_pAllocator->Release();
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming() {
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    // Flushing is tested before the error flag, so during a flush the sender sees S_FALSE even
    // after a run-time error.
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

// Only decides whether the sample may be taken; its data is not touched here.
STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
    if (!pSample)
        return E_POINTER;
    return CheckStreaming();
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                            long* nSamplesProcessed) {
    if (!pSamples || !nSamplesProcessed)
        return E_POINTER;
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    while (nSamples-- > 0) {
        // The count doubles as the index. If the third of four samples returns S_FALSE, the loop
        // ends with a count of 2 and S_FALSE is returned.
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK)
            break;
        ++*nSamplesProcessed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    m_bFlushing = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    m_bFlushing = false;
    m_bRunTimeError = false;
    return S_OK;
}

// If the decommit fails, the allocator is kept and the error makes DisconnectInternal leave the
// pin connected.
HRESULT CBaseInputPin::BreakConnect() {
    return decommit_and_release(m_pAllocator);
}

HRESULT CBaseInputPin::Inactive() {
    m_bRunTimeError = false;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    m_bFlushing = false;
    // With CMemAllocator this also wakes threads blocked in GetBuffer, which then fail instead of
    // waiting for a sample.
    return m_pAllocator->Decommit();
}
