/*
 * Implements the format negotiation and frame handling that the capture pins share. One stored
 * type, m_mtSet with its flag m_bFormatSet, steers it: SetFormat fills it, and GetMediaType,
 * CheckMediaType and GetFormat prefer it to the native types a derived pin supplies. These methods
 * work under the filter's state lock, which SetFormat drops while it reconnects. The grab callback
 * side takes no such lock: AcceptFrame sorts out unusable frames by the atomic streaming flag and
 * the frame status, and DeliverStamped sends a filled sample downstream.
 */
#include "pin.h"

using namespace velm_capture;

// The Texts struct is copied but its strings are not, so they must outlive the pin; literals do.
CCapturePin::CCapturePin(LPCWSTR objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName,
                         const Texts& texts, const GUID& page, int positions, int capsSize)
    : CSourceStream(objectName, phr, filter, pinName), m_texts(texts), m_page(page),
      m_positions(positions), m_capsSize(capsSize) {}

// Each cast selects the vtable of the interface asked for. Interfaces not listed here, IPin among
// them, are left to the base class.
STDMETHODIMP CCapturePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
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

STDMETHODIMP CCapturePin::GetPages(CAUUID* pPages) {
    Trace(m_texts.cls, u"GetPages", u"start");
    if (!pPages)
        return E_POINTER;
    // The caller owns the array and frees it with CoTaskMemFree, so it must come from the task
    // allocator.
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) {
        pPages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pPages->cElems = 1;
    pPages->pElems[0] = m_page;
    Trace(m_texts.cls, u"GetPages", u"S_OK");
    return S_OK;
}

STDMETHODIMP CCapturePin::GetNumberOfCapabilities(int* piCount, int* piSize) {
    Trace(m_texts.cls, u"GetNumberOfCapabilities", u"start");
    if (!piCount || !piSize)
        return E_POINTER;
    *piCount = m_positions;
    *piSize = m_capsSize;
    Trace(m_texts.cls, u"GetNumberOfCapabilities", u"S_OK");
    return S_OK;
}

STDMETHODIMP CCapturePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    Trace(m_texts.cls, u"Connect", u"start");
    // The state lock can be entered again by the thread that holds it, so calls made under it may
    // lock it too.
    CAutoLock lock(m_pFilter->pStateLock());
    // Both refusals are tested ahead of the base class so that they leave their own line in the
    // trace.
    if (IsConnected()) {
        Trace(m_texts.cls, u"Connect", u"VFW_E_ALREADY_CONNECTED");
        return VFW_E_ALREADY_CONNECTED;
    }
    if (!IsStopped() && !m_bCanReconnectWhenActive) {
        Trace(m_texts.cls, u"Connect", u"VFW_E_NOT_STOPPED");
        return VFW_E_NOT_STOPPED;
    }
    HRESULT hr = CSourceStream::Connect(pReceivePin, pmt);
    Trace(m_texts.cls, u"Connect", FAILED(hr) ? u"FAILED(hr)" : m_texts.connected);
    return hr;
}

// The position is checked against the native count even while a type is stored: an enumeration
// then yields that same type m_positions times before it ends.
HRESULT CCapturePin::GetMediaType(int iPosition, CMediaType* pmt) {
    Trace(m_texts.cls, m_texts.by_position, u"start");
    if (iPosition >= m_positions) {
        Trace(m_texts.cls, m_texts.by_position, u"VFW_S_NO_MORE_ITEMS");
        return VFW_S_NO_MORE_ITEMS;
    }
    if (iPosition < 0)
        return E_INVALIDARG;
    if (!pmt)
        return E_POINTER;
    // The flag and the stored type must be read together, or SetFormat could replace the type in
    // the middle of the copy.
    CAutoLock lock(m_pFilter->pStateLock());
    if (m_bFormatSet) {
        *pmt = m_mtSet;
        Trace(m_texts.cls, m_texts.by_position, u"S_OK");
        return S_OK;
    }
    HRESULT hr = NativeMediaType(iPosition, pmt);
    if (hr == S_OK || hr == E_OUTOFMEMORY)
        Trace(m_texts.cls, m_texts.by_position, hr == S_OK ? u"S_OK" : u"E_OUTOFMEMORY");
    return hr;
}

HRESULT CCapturePin::CheckMediaType(const CMediaType* pmt) {
    Trace(m_texts.cls, u"CheckMediaType", u"start");
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    // A pin whose input does not answer refuses the type with the input's own error.
    if (HRESULT hr = CheckInput(); FAILED(hr))
        return hr;
    // A GUID_NULL subtype in the proposal matches any offered subtype; major and format type must
    // be equal. SameFormat comes last, so it sees just pairs whose GUIDs already agree.
    auto matches = [&](const CMediaType& offered) {
        return offered.majortype == pmt->majortype &&
               (pmt->subtype == GUID_NULL || offered.subtype == pmt->subtype) &&
               offered.formattype == pmt->formattype && SameFormat(offered, *pmt);
    };
    bool accepted = false;
    // An incomplete block is refused before the comparison, so SameFormat can read the proposed
    // format header within its bounds.
    if (FormatBlockComplete(*pmt)) {
        if (m_bFormatSet) {
            accepted = matches(m_mtSet);
        } else {
            CMediaType offered;
            // Stops at the first match; a position whose native type cannot be built is passed
            // over.
            for (int i = 0; i < m_positions && !accepted; ++i)
                accepted = NativeMediaType(i, &offered) == S_OK && matches(offered);
        }
    }
    Trace(m_texts.cls, u"CheckMediaType", accepted ? u"S_OK" : u"E_FAIL");
    return accepted ? S_OK : E_FAIL;
}

// Works in three steps: check and store the type under the state lock, reconnect without it, then
// take it again for FormatStored. A running or paused filter refuses the change.
STDMETHODIMP CCapturePin::SetFormat(AM_MEDIA_TYPE* pmt) {
    Trace(m_texts.cls, m_texts.set_format, u"start");
    // A private copy for the steps after the lock is dropped, when m_mtSet may already hold
    // another caller's type.
    CMediaType stored;
    {
        CAutoLock lock(m_pFilter->pStateLock());
        if (!pmt)
            return E_POINTER;
        if (m_pFilter->IsActive()) {
            Trace(m_texts.cls, m_texts.set_format, u"VFW_E_NOT_STOPPED");
            return VFW_E_NOT_STOPPED;
        }
        const BYTE wasSet = m_bFormatSet;
        // With the flag down CheckMediaType compares against the native types. Left up, it would
        // accept just the type already stored, and the format could not be changed.
        m_bFormatSet = 0;
        HRESULT hr = S_OK;
        CMediaType copy(*pmt, &hr);
        if (FAILED(hr) || CheckMediaType(&copy) != S_OK) {
            // A refused type leaves the earlier choice in force.
            m_bFormatSet = wasSet;
            Trace(m_texts.cls, m_texts.set_format, u"VFW_E_INVALIDMEDIATYPE");
            return VFW_E_INVALIDMEDIATYPE;
        }
        if (FAILED(m_mtSet.Set(copy)) || FAILED(stored.Set(copy))) {
            Trace(m_texts.cls, m_texts.set_format, u"E_OUTOFMEMORY");
            return E_OUTOFMEMORY;
        }
        m_bFormatSet = 1;
    }
    // The graph takes its own lock and then the filters': reconnect without the state lock.
    if (IsConnected() && FAILED(m_pFilter->ReconnectPin(this, &stored))) {
        Trace(m_texts.cls, m_texts.set_format, m_texts.reconnect_failed);
        return VFW_E_INVALIDMEDIATYPE;
    }
    CAutoLock lock(m_pFilter->pStateLock());
    FormatStored(stored);
    Trace(m_texts.cls, m_texts.set_format, u"S_OK");
    return S_OK;
}

STDMETHODIMP CCapturePin::GetFormat(AM_MEDIA_TYPE** ppmt) {
    Trace(m_texts.cls, u"GetFormat", u"start");
    CAutoLock lock(m_pFilter->pStateLock());
    if (!ppmt)
        return E_POINTER;
    // Asked for on every call, though the index is used only when the pin is neither connected nor
    // holding a stored type.
    const int index = StoredIndex();
    HRESULT hr;
    // The connection's type goes first, then the stored one, then the native one. The caller owns
    // the copy.
    if (IsConnected()) {
        hr = NewMediaTypeCopy(m_mt, ppmt);
    } else if (m_bFormatSet) {
        hr = NewMediaTypeCopy(m_mtSet, ppmt);
    } else {
        CMediaType mt;
        hr = NativeMediaType(index, &mt);
        if (SUCCEEDED(hr))
            hr = NewMediaTypeCopy(mt, ppmt);
    }
    if (SUCCEEDED(hr))
        Trace(m_texts.cls, u"GetFormat", u"S_OK");
    return hr;
}

// *hr is written only when the answer is false, and the caller then returns it: S_FALSE for a
// filter already active, S_OK for an unconnected pin, which has nothing to start.
bool CCapturePin::BeginActive(HRESULT* hr) {
    Trace(m_texts.cls, u"Active", u"start");
    if (m_pFilter->IsActive()) {
        Trace(m_texts.cls, u"Active", u"m_pFilter->IsActive()");
        *hr = S_FALSE;
        return false;
    }
    if (!IsConnected()) {
        Trace(m_texts.cls, u"Active", u"!IsConnected()");
        *hr = S_OK;
        return false;
    }
    return true;
}

bool CCapturePin::BeginInactive(HRESULT* hr) {
    Trace(m_texts.cls, u"Inactive", u"start");
    if (!IsConnected()) {
        Trace(m_texts.cls, u"Inactive", u"!IsConnected()");
        *hr = S_OK;
        return false;
    }
    return true;
}

bool CCapturePin::AcceptFrame(const ORVSDI_FrameInfo& frame, LPCWSTR callback, LPCWSTR status_cls) {
    Trace(m_texts.cls, callback, u"start");
    // Tested without the state lock, since a stop that holds the lock while waiting for callbacks
    // would otherwise deadlock with this one.
    if (!m_bStreaming) {
        Trace(m_texts.cls, callback, u"!m_pFilter->IsActive()");
        return false;
    }
    switch (frame.dwStatus) {
    case DMA_STATUS_OK:
        break;
    case DMA_STATUS_DICONNECTED: {
        Trace(m_texts.cls, callback, u"DMA_STATUS_DICONNECTED");
        // Downstream filters get the end of the stream before the graph hears of the loss.
        DeliverEndOfStream();
        const auto filter = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(m_pFilter));
        // For this event 0 reports the device as removed and 1 as available again, so the order of
        // the two calls matters.
        m_pFilter->NotifyEvent(EC_DEVICE_LOST, filter, 0);
        m_pFilter->NotifyEvent(EC_DEVICE_LOST, filter, 1);
        return false;
    }
    case DMA_STATUS_FRAME_DROPED:
        Trace(status_cls, callback, u"DMA_STATUS_FRAME_DROPED");
        return false;
    case DMA_STATUS_FIFO_OVERRUN:
        Trace(status_cls, callback, u"DMA_STATUS_FIFO_OVERRUN");
        return false;
    case DMA_STATUS_ABORTED:
        Trace(status_cls, callback, u"DMA_STATUS_ABORTED");
        return false;
    // An unknown status drops the frame without a trace of its own.
    default:
        return false;
    }
    if (!frame.lpRawBuffer) {
        Trace(status_cls, callback, u"pFrameInfo->lpRawBuffer == NULL");
        return false;
    }
    return IsConnected();
}

// Takes over the caller's reference: the sample is released whether or not the delivery worked and
// must not be touched afterwards.
bool CCapturePin::DeliverStamped(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop,
                                 LPCWSTR callback) {
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    HRESULT hr = Deliver(sample);
    sample->Release();
    // Compared with S_OK and not through FAILED, because a downstream filter that wants no more
    // data answers S_FALSE, a success code.
    if (hr != S_OK) {
        m_pSource->SetLastDeliverResult(hr);
        Trace(m_texts.cls, callback, u"Deliver");
        return false;
    }
    Trace(m_texts.cls, callback, u"S_OK");
    return true;
}
