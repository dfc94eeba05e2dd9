/*
 * Builds source filters whose output pins each push samples from their own worker thread. A
 * CSourceStream adds itself to its CSource on construction and removes itself on destruction, so
 * the pin array follows the pins' lifetimes. Active commits the allocator, creates the thread and
 * sends it commands; ThreadProc answers them and runs DoBufferProcessingLoop, which fills and
 * delivers samples until a stop, an end of stream or an error. The filter's state lock guards the
 * pin array and the state changes.
 */
#include "streams/source.h"

#include <algorithm>

namespace velm::streams {

CSource::CSource(LPCWSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid, phr) {}

CSource::~CSource() {
    // Each pin removes itself from the array when deleted.
    while (m_iPins > 0)
        delete m_paStreams[m_iPins - 1];
    delete[] m_paStreams;
}

int CSource::GetPinCount() {
    CAutoLock lock(&m_cStateLock);
    return m_iPins;
}

CBasePin* CSource::GetPin(int n) {
    CAutoLock lock(&m_cStateLock);
    return n >= 0 && n < m_iPins ? m_paStreams[n] : nullptr;
}

HRESULT CSource::AddPin(CSourceStream* pStream) {
    CAutoLock lock(&m_cStateLock);
    // The array is always replaced by one exactly one slot larger than the pin count; RemovePin
    // closes the gap but does not shrink the block.
    auto** grown = new CSourceStream*[m_iPins + 1];
    std::copy_n(m_paStreams, m_iPins, grown);
    grown[m_iPins] = pStream;
    delete[] m_paStreams;
    m_paStreams = grown;
    ++m_iPins;
    // The new version lets pin enumerators notice that their list is out of date.
    IncrementPinVersion();
    return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pStream) {
    CAutoLock lock(&m_cStateLock);
    auto* end = m_paStreams + m_iPins;
    auto* it = std::find(m_paStreams, end, pStream);
    if (it == end)
        return S_FALSE;
    std::copy(it + 1, end, it);
    --m_iPins;
    IncrementPinVersion();
    return S_OK;
}

STDMETHODIMP CSource::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin)
        return E_POINTER;
    // Pins are found by the number their QueryId gives, then by name.
    const std::u16string_view id(Id);
    int n = 0;
    if (!id.empty() &&
        std::all_of(id.begin(), id.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        // Ids count from one and the array from zero: "12" builds 1, then 12, and asks for index
        // 11. "0" asks for index -1, gets null and falls through to the search by name.
        for (char16_t c : id)
            n = n * 10 + (c - u'0');
        if (CBasePin* pin = GetPin(n - 1))
            return GetInterface(static_cast<IPin*>(pin), reinterpret_cast<void**>(ppPin));
    }
    return CBaseFilter::FindPin(Id, ppPin);
}

int CSource::FindPinNumber(IPin* iPin) {
    CAutoLock lock(&m_cStateLock);
    for (int i = 0; i < m_iPins; ++i)
        if (static_cast<IPin*>(m_paStreams[i]) == iPin)
            return i;
    return -1;
}

CSourceStream::CSourceStream(LPCWSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName)
    : CAMThread(phr), CBaseOutputPin(pObjectName, pms, pms->pStateLock(), phr, pName),
      m_pFilter(pms) {
    HRESULT hr = m_pFilter->AddPin(this);
    if (FAILED(hr) && phr)
        *phr = hr;
}

CSourceStream::~CSourceStream() {
    m_pFilter->RemovePin(this);
}

STDMETHODIMP CSourceStream::QueryId(LPWSTR* Id) {
    if (!Id)
        return E_POINTER;
    const std::u16string number = [this] {
        std::string digits = std::to_string(m_pFilter->FindPinNumber(this) + 1);
        return std::u16string(digits.begin(), digits.end());
    }();
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc((number.size() + 1) * sizeof(WCHAR)));
    if (!*Id)
        return E_OUTOFMEMORY;
    std::copy_n(number.c_str(), number.size() + 1, *Id);
    return S_OK;
}

HRESULT CSourceStream::Active() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (m_pFilter->IsActive())
        return S_FALSE;
    if (!IsConnected())
        return NOERROR;
    // Buffers must be committed before the thread starts asking for them. Init must come before
    // Pause, since ThreadProc accepts nothing but CMD_INIT as its first command.
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    if (!Create())
        return E_FAIL;
    hr = Init();
    if (FAILED(hr))
        return hr;
    return Pause();
}

HRESULT CSourceStream::Inactive() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (!IsConnected())
        return NOERROR;
    // Decommitting first releases a thread waiting for a buffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (FAILED(hr))
        return hr;
    if (ThreadExists()) {
        // Stop has to precede Exit, because the processing loop refuses an exit request, and Exit
        // has to precede Close, which waits for the thread to end. The state lock is held
        // throughout, so code on the worker thread must not wait for it.
        hr = Stop();
        if (FAILED(hr))
            return hr;
        hr = Exit();
        if (FAILED(hr))
            return hr;
        Close();
    }
    return NOERROR;
}

HRESULT CSourceStream::CheckMediaType(const CMediaType* pMediaType) {
    CAutoLock lock(m_pFilter->pStateLock());
    CMediaType mt;
    GetMediaType(&mt);
    return mt == *pMediaType ? NOERROR : E_FAIL;
}

// Offers a single type at position 0. A pin with several types needs its own version of this and
// of CheckMediaType, which accepts only that one type.
HRESULT CSourceStream::GetMediaType(int iPosition, CMediaType* pMediaType) {
    CAutoLock lock(m_pFilter->pStateLock());
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    return GetMediaType(pMediaType);
}

HRESULT CSourceStream::GetMediaType(CMediaType*) {
    return E_UNEXPECTED;
}

DWORD CSourceStream::ThreadProc() {
    Command com;
    do {
        com = GetRequest();
        if (com != CMD_INIT)
            Reply(DWORD(E_UNEXPECTED));
    } while (com != CMD_INIT);

    HRESULT hr = OnThreadCreate();
    if (FAILED(hr)) {
        OnThreadDestroy();
        Reply(DWORD(hr));
        return 1;
    }
    Reply(NOERROR);

    Command cmd;
    do {
        cmd = GetRequest();
        switch (cmd) {
        case CMD_EXIT:
        case CMD_STOP:
            Reply(NOERROR);
            break;
        case CMD_RUN:
        case CMD_PAUSE:
            // Answered before the loop starts, otherwise the caller would stay blocked for as long
            // as the stream plays.
            Reply(NOERROR);
            DoBufferProcessingLoop();
            break;
        default:
            Reply(DWORD(E_NOTIMPL));
            break;
        }
    } while (cmd != CMD_EXIT);

    OnThreadDestroy();
    return 0;
}

HRESULT CSourceStream::DoBufferProcessingLoop() {
    OnThreadStartPlay();
    Command com;
    do {
        while (!CheckRequest(&com)) {
            IMediaSample* pSample = nullptr;
            HRESULT hr = GetDeliveryBuffer(&pSample, nullptr, nullptr, 0);
            if (FAILED(hr)) {
                // A decommitted allocator fails at once, so the pause keeps this retry from
                // spinning until a stop request arrives.
                Sleep(1);
                continue;
            }
            hr = FillBuffer(pSample);
            if (hr == S_OK) {
                hr = Deliver(pSample);
                pSample->Release();
                if (hr != S_OK)
                    return S_OK; // downstream refused: the stream ends without a word
            } else if (hr == S_FALSE) {
                pSample->Release();
                DeliverEndOfStream();
                return S_OK;
            } else {
                pSample->Release();
                DeliverEndOfStream();
                // Downstream is told that the stream has ended before the filter graph hears of
                // the error.
                m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
                return hr;
            }
        }
        // A stop is answered by ThreadProc: the request stays set until then.
        if (com == CMD_RUN || com == CMD_PAUSE)
            Reply(NOERROR);
        else if (com != CMD_STOP)
            Reply(DWORD(E_UNEXPECTED));
    } while (com != CMD_STOP);
    return S_FALSE;
}

} // namespace velm::streams
