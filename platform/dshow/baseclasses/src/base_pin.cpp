/*
 * Connects two pins by finding a media type that both accept, and undoes the attempt when any step
 * fails. Connect goes through AgreeMediaType and TryMediaTypes to AttemptConnection, which checks
 * this side and then calls ReceiveConnection on the other pin. m_Connected holds a reference to
 * the peer and, when not null, marks the pin as connected. Overridable steps such as
 * CheckMediaType, SetMediaType, CompleteConnect and BreakConnect run at fixed points in this
 * sequence. The pin keeps no lifetime of its own: its references are counted on the filter.
 */
#include "enumerators.h"
#include "streams/filter.h"

#include <algorithm>

namespace {

// A type the other pin refused without saying why.
HRESULT refused(HRESULT hr) {
    // Takes what CheckMediaType returned when it was not S_OK. S_FALSE, E_FAIL and E_INVALIDARG
    // become VFW_E_TYPE_NOT_ACCEPTED, while a telling error such as E_OUTOFMEMORY passes
    // unchanged.
    return SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG ? VFW_E_TYPE_NOT_ACCEPTED : hr;
}

} // namespace

CBasePin::CBasePin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   LPCWSTR pName, PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr, phr), m_name(pName ? pName : u""), m_dir(dir), m_pLock(pLock),
      m_pFilter(pFilter) {}

CBasePin::~CBasePin() {
    if (m_Connected)
        m_Connected->Release();
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IPin)
        return GetInterface(static_cast<IPin*>(this), ppv);
    if (riid == IID_IQualityControl)
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A reference to the pin is a reference to its filter, so holding a pin keeps the filter alive.
// The pin's own m_cRef is not used, and releasing the pin never deletes it by count.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() {
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() {
    return m_pFilter->Release();
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    if (!pReceivePin)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;
    // A null pmt leaves the choice of type wholly to the two pins; a partial one narrows it.
    const CMediaType partial = pmt ? CMediaType(*pmt) : CMediaType();
    HRESULT hr = AgreeMediaType(pReceivePin, pmt ? &partial : nullptr);
    if (FAILED(hr))
        return hr;
    return NOERROR;
}

// A complete type gets a single attempt and no alternatives. Otherwise both pins' lists are tried
// in turn, filtered by the partial type if there is one.
HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
    if (pmt && !pmt->IsPartiallySpecified())
        return AttemptConnection(pReceivePin, pmt);
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int pass = 0; pass < 2; ++pass) {
        // With m_bTryMyTypesFirst set, pass 0 uses this pin's types and pass 1 the peer's; when it
        // is clear, the order is reversed.
        const bool mine = (pass == 0) == m_bTryMyTypesFirst;
        IEnumMediaTypes* types = nullptr;
        HRESULT hr = mine ? EnumMediaTypes(&types) : pReceivePin->EnumMediaTypes(&types);
        if (FAILED(hr))
            continue;
        hr = TryMediaTypes(pReceivePin, pmt, types);
        types->Release();
        if (SUCCEEDED(hr))
            return NOERROR;
        // The generic code does not overwrite a more telling error from the other pass.
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES)
            last = hr;
    }
    return last;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    AM_MEDIA_TYPE* type = nullptr;
    ULONG fetched = 0;
    while (pEnum->Next(1, &type, &fetched) == S_OK && fetched == 1) {
        // The candidate is a separate copy, so the enumerator's structure can be freed before the
        // attempt, whatever its outcome.
        const CMediaType candidate(*type);
        DeleteMediaType(type);
        if (pmt && !candidate.MatchesPartial(pmt))
            continue;
        HRESULT hr = AttemptConnection(pReceivePin, &candidate);
        if (SUCCEEDED(hr))
            return hr;
        // Plain refusals are expected while searching and are not remembered. If every type is
        // merely refused, the caller gets VFW_E_NO_ACCEPTABLE_TYPES.
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES && hr != VFW_E_TYPE_NOT_ACCEPTED)
            last = hr;
    }
    return last;
}

// Makes one attempt with one type. A failure leaves m_Connected null, so the caller can go on with
// the next type. BreakConnect runs on each failing path, even when CheckConnect itself failed, so
// an override must cope with a connection that was only partly set up.
HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    // Only S_OK accepts the type. S_FALSE is a success code but means no, so SUCCEEDED would not
    // do here.
    if (hr == S_OK) {
        // Set before the next steps, so that SetMediaType and CompleteConnect already see the
        // peer.
        m_Connected = pReceivePin;
        m_Connected->AddRef();
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(pReceivePin);
                if (SUCCEEDED(hr))
                    return hr;
                // The peer has already completed its side and must be told to drop it. Its result
                // is ignored, so hr still holds the reason for the failure.
                pReceivePin->Disconnect();
            }
        }
    } else {
        hr = refused(hr);
    }
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    BreakConnect();
    return hr;
}

// The receiving half of AttemptConnection: it makes the same checks but calls nothing back on the
// connector to connect. If the connector fails later, it undoes this side through Disconnect.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (!pConnector || !pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    const CMediaType type(*pmt);
    hr = CheckMediaType(&type);
    if (hr != S_OK) {
        BreakConnect();
        return refused(hr);
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(&type);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr))
            return NOERROR;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

// Does the work of Disconnect without the lock or the stopped check, so the caller must hold the
// lock. S_FALSE means there was nothing to disconnect. If BreakConnect fails, the pin stays
// connected and keeps its reference to the peer.
HRESULT CBasePin::DisconnectInternal() {
    if (!m_Connected)
        return S_FALSE;
    HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
    if (!pPin)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    *pPin = m_Connected;
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    m_Connected->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_Connected) {
        CMediaType empty;
        *pmt = empty;
        // The assignment copies only the structure. The format fields are cleared so that the
        // caller is not left with a pointer to memory owned by the local.
        pmt->cbFormat = 0;
        pmt->pbFormat = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    if (!pInfo)
        return E_POINTER;
    pInfo->pFilter = m_pFilter;
    // The caller must release pFilter.
    m_pFilter->AddRef();
    pInfo->dir = m_dir;
    const size_t n = std::min<size_t>(m_name.size(), MAX_PIN_NAME - 1);
    std::copy_n(m_name.c_str(), n, pInfo->achName);
    pInfo->achName[n] = 0;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    if (!pPinDir)
        return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

// The id is the pin's name, the same text CBaseFilter::FindPin looks for. The caller frees it with
// CoTaskMemFree. The extra character holds the terminator: a two-letter name takes three WCHARs.
STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
    if (!Id)
        return E_POINTER;
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc((m_name.size() + 1) * sizeof(WCHAR)));
    if (!*Id)
        return E_OUTOFMEMORY;
    std::copy_n(m_name.c_str(), m_name.size() + 1, *Id);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    const CMediaType type(*pmt);
    HRESULT hr = CheckMediaType(&type);
    // Errors are reported as S_FALSE too, so apart from a null pmt the answer is a plain yes or
    // no.
    return SUCCEEDED(hr) && hr != S_FALSE ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    return make_media_type_enumerator(this, ppEnum);
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
    // The sink is not referenced, so whoever sets it must keep it alive or clear it.
    m_pQSink = piqc;
    return S_OK;
}

// By default a pin offers no types: position -1 is an error and 0 already ends the list. The end
// code counts as success, so callers have to compare with S_OK.
HRESULT CBasePin::GetMediaType(int iPosition, CMediaType*) {
    return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = m_mt.Set(*pmt);
    return hr;
}

HRESULT CBasePin::CheckConnect(IPin* pPin) {
    PIN_DIRECTION dir;
    HRESULT hr = pPin->QueryDirection(&dir);
    if (FAILED(hr))
        return hr;
    // An input can only join an output, so equal directions are refused.
    return dir == m_dir ? VFW_E_INVALID_DIRECTION : NOERROR;
}
