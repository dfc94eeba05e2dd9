/*
 * Runs a filter's state machine over its pins and keeps its ties to the graph and the clock. Stop,
 * Pause and Run walk the pins by index and pass the change on to the connected ones, and m_State
 * moves only after that walk. The clock is held with a reference, while the graph and its event
 * sink are plain pointers set by JoinFilterGraph. State changes, clock changes and joining the
 * graph take the lock passed to the constructor.
 */
#include "enumerators.h"
#include "streams/filter.h"

#include <algorithm>

CBaseFilter::CBaseFilter(LPCWSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid,
                         HRESULT* phr)
    : CUnknown(pName, pUnk, phr), m_clsid(clsid), m_pLock(pLock) {}

CBaseFilter::~CBaseFilter() {
    if (m_pClock)
        m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer serves
    // the three ids.
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
    if (!pClsID)
        return E_POINTER;
    *pClsID = m_clsid;
    return S_OK;
}

// A failing pin does not end the walk: the remaining pins are still made inactive, the filter
// counts as stopped, and the first error is returned.
STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT hr = NOERROR;
    if (m_State != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin->IsConnected()) {
                HRESULT hrTmp = pin->Inactive();
                if (FAILED(hrTmp) && SUCCEEDED(hr))
                    hr = hrTmp;
            }
        }
    }
    m_State = State_Stopped;
    return hr;
}

// Pins are activated only when coming from stopped; going from running to paused changes nothing
// but m_State. If a pin fails, the filter's state remains stopped.
STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    if (m_State == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // A stopped filter passes through paused first, so its pins get Active before Run. Pause
        // takes the same lock again, which works because a critical section can be re-entered by
        // its owner.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_State != State_Running) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin->IsConnected()) {
                HRESULT hr = pin->Run(tStart);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

// Answers at once and ignores the timeout, as the state changes here complete before their calls
// return.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
    if (!State)
        return E_POINTER;
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(m_pLock);
    // The new clock is referenced before the old one is released, so setting the same clock again
    // cannot destroy it in between.
    if (pClock)
        pClock->AddRef();
    if (m_pClock)
        m_pClock->Release();
    m_pClock = pClock;
    return S_OK;
}

// Having no clock is not an error: the caller gets null and S_OK. Otherwise it must release the
// clock.
STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    if (!pClock)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    *pClock = m_pClock;
    if (m_pClock)
        m_pClock->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    return make_pin_enumerator(this, ppEnum);
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* pin = GetPin(i);
        // The views compare the text, not the pointers. The pin is handed out with a reference
        // that the caller releases.
        if (std::u16string_view(pin->Name()) == std::u16string_view(Id))
            return GetInterface(static_cast<IPin*>(pin), reinterpret_cast<void**>(ppPin));
    }
    *ppPin = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    if (!pInfo)
        return E_POINTER;
    // A name longer than the array is cut to 127 characters, leaving room for the terminator. The
    // caller must release pGraph if it is not null.
    const size_t n = std::min<size_t>(m_name.size(), MAX_FILTER_NAME - 1);
    std::copy_n(m_name.c_str(), n, pInfo->achName);
    pInfo->achName[n] = 0;
    pInfo->pGraph = m_pGraph;
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    CAutoLock lock(m_pLock);
    // The graph is not referenced. It holds its filters, so a reference back would keep both alive
    // for good. A null pGraph means the filter is leaving, which clears the sink too.
    m_pGraph = pGraph;
    m_pSink = nullptr;
    if (pGraph &&
        SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&m_pSink))))
        m_pSink->Release(); // not counted: the graph outlives its filters' membership
    m_name = pName ? pName : u"";
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) {
    return E_NOTIMPL;
}

BOOL CBaseFilter::IsActive() {
    CAutoLock lock(m_pLock);
    return m_State != State_Stopped;
}

BOOL CBaseFilter::IsStopped() {
    return m_State == State_Stopped;
}

HRESULT CBaseFilter::NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    IMediaEventSink* sink = m_pSink;
    if (!sink)
        return E_NOTIMPL;
    // On completion the second parameter is replaced by this filter's IBaseFilter pointer,
    // whatever the caller passed, so the receiver can tell which filter has finished.
    if (EventCode == EC_COMPLETE)
        EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return sink->Notify(EventCode, EventParam1, EventParam2);
}

// Only IFilterGraph2 can take a media type for the new connection. With an older graph pmt is
// dropped and the pins settle the type themselves.
HRESULT CBaseFilter::ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt) {
    if (!m_pGraph)
        return VFW_E_NOT_IN_GRAPH;
    IFilterGraph2* graph2 = nullptr;
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&graph2)))) {
        HRESULT hr = graph2->ReconnectEx(pPin, pmt);
        graph2->Release();
        return hr;
    }
    return m_pGraph->Reconnect(pPin);
}
